/*
 * Holds the rows of a query in compact form and reads single fields back as text, numbers,
 * booleans or dates. RecordValues keeps each value as 64 bits plus a kind, with text bytes and
 * rarer types stored beside; RecordSet lays the columns over that flat list, row after row. A
 * lookup turns a name into a column index, checks the range, and At rebuilds the value, which
 * DatabaseField converts on request. Nulls, bad positions and unreadable values give neutral
 * results instead of errors.
 */
#include "RecordSet.h"

#include <algorithm>
#include <bit>
#include <iterator>

QString DatabaseField::StringValue() const {
  if (IsNull()) return QString();
  if (value_.typeId() == QMetaType::Double) {
    // Whole doubles read back without a trailing ".0".
    const double d = value_.toDouble();
    // Seventeen significant digits are enough to read back exactly the same double; 2.0 gives "2".
    return QString::number(d, 'g', 17);
  }
  if (value_.typeId() == QMetaType::QByteArray) return QString::fromUtf8(value_.toByteArray());
  return value_.toString();
}

qint64 DatabaseField::IntegerValue() const {
  if (IsNull()) return 0;
  switch (value_.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
      return value_.toLongLong();
    case QMetaType::Double:
      return static_cast<qint64>(value_.toDouble());
    default: {
      // Text read as a number the way SQLite does: leading digits, rest ignored.
      const QString s = value_.toString().trimmed();
      // Three attempts, from strict to loose: "42" is read whole, "3.7" goes through a double and
      // gives 3, "12 mesi" keeps its leading digits and gives 12. With no digits at the start the
      // result is 0.
      bool ok = false;
      qint64 v = s.toLongLong(&ok);
      if (ok) return v;
      double d = s.toDouble(&ok);
      if (ok) return static_cast<qint64>(d);
      int i = 0;
      if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
      while (i < s.size() && s[i].isDigit()) ++i;
      return s.left(i).toLongLong();
    }
  }
}

double DatabaseField::DoubleValue() const {
  if (IsNull()) return 0.0;
  bool ok = false;
  double d = value_.toDouble(&ok);
  return ok ? d : 0.0;
}

bool DatabaseField::BooleanValue() const {
  if (IsNull()) return false;
  // As text only "1" and "true" count, in any case; a number must come out as 1, so 2 is false.
  if (value_.typeId() == QMetaType::QString) {
    const QString s = value_.toString().trimmed().toLower();
    return s == "1" || s == "true";
  }
  return IntegerValue() == 1;
}

namespace {

// The date at the start of a stored date text ("yyyy-MM-dd"), an invalid date
// when there is none. The plain form, the one every writer uses, is read
// digit by digit: the general parser costs more than a page of draws can
// spend on its dates.
QDate DateAtStart(const QString& s) {
  // isDigit also accepts the digits of other scripts, whose distance from '0' is no digit value;
  // the limit of 128 keeps to ASCII, and -1 marks the rest.
  auto digit = [&s](int i) { return s.at(i).isDigit() && s.at(i).unicode() < 128 ? s.at(i).unicode() - '0' : -1; };
  if (s.size() >= 10 && s.at(4) == u'-' && s.at(7) == u'-') {
    const int v[8] = {digit(0), digit(1), digit(2), digit(3), digit(5), digit(6), digit(8), digit(9)};
    if (std::all_of(std::begin(v), std::end(v), [](int x) { return x >= 0; }))
      return QDate(v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3], v[4] * 10 + v[5], v[6] * 10 + v[7]);
  }
  return QDate::fromString(s.left(10), "yyyy-MM-dd");
}

}  // namespace

std::optional<QDate> DatabaseField::DateValue() const {
  if (IsNull()) return std::nullopt;
  const QString s = StringValue().trimmed();
  if (s.isEmpty()) return std::nullopt;
  // Only the first ten characters count, so a stored date and time gives its date. "2024-02-30"
  // has the right form but is no real day: the QDate is invalid and the result empty.
  const QDate d = DateAtStart(s);
  if (!d.isValid()) return std::nullopt;
  return d;
}

std::optional<QDateTime> DatabaseField::DateTimeValue() const {
  if (IsNull()) return std::nullopt;
  const QString s = StringValue().trimmed();
  if (s.isEmpty()) return std::nullopt;
  QDate d = DateAtStart(s);
  if (!d.isValid()) return std::nullopt;
  QTime t(0, 0, 0);
  // The time is read from characters 11 to 18, whatever separates it from the date. A bare date,
  // or a time that cannot be read, counts as midnight.
  if (s.size() >= 19) {
    QTime parsed = QTime::fromString(s.mid(11, 8), "HH:mm:ss");
    if (parsed.isValid()) t = parsed;
  }
  return QDateTime(d, t);
}

void RecordValues::Add(const QVariant& value) {
  if (!value.isValid())
    AddNull();
  else if (value.typeId() == QMetaType::LongLong)
    AddInteger(value.toLongLong());
  else if (value.typeId() == QMetaType::Double)
    AddReal(value.toDouble());
  else
    AddOther(value);
}

void RecordValues::AddInteger(qint64 value) { Push(static_cast<quint64>(value), Integer); }

// Keeps the bits of the double as they are, not its rounded value; At turns them back the same
// way.
void RecordValues::AddReal(double value) { Push(std::bit_cast<quint64>(value), Real); }

void RecordValues::AddNull() { Push(0, Null); }

void RecordValues::AddText(const char* utf8, qsizetype bytes) {
  const auto length = static_cast<quint64>(std::max<qsizetype>(bytes, 0));
  const quint64 offset = texts_.size();
  // A text too long for its place is kept whole beside.
  if (length >= (quint64(1) << kTextLengthBits) || offset >= (quint64(1) << (64 - kTextLengthBits))) {
    AddOther(QVariant(QString::fromUtf8(utf8, bytes)));
    return;
  }
  texts_.append(utf8, length);
  // Offset and length share the 64 bits, the length in the low ones. A text of 3 bytes at offset 5
  // is stored as 5 << kTextLengthBits | 3, and At masks out the 3 and shifts down to the 5.
  Push(offset << kTextLengthBits | length, Text);
}

void RecordValues::AddOther(QVariant value) {
  // The size before the append is the index the value is about to take; in the other order it
  // would point one too far.
  Push(others_.size(), Other);
  others_.push_back(std::move(value));
}

QVariant RecordValues::At(size_t index) const {
  const quint64 v = values_[index];
  switch (static_cast<Kind>(kinds_[index])) {
    case Integer:
      return QVariant(static_cast<qint64>(v));
    case Real:
      return QVariant(std::bit_cast<double>(v));
    case Text: {
      const quint64 length = v & ((quint64(1) << kTextLengthBits) - 1);
      return QVariant(QString::fromUtf8(texts_.data() + (v >> kTextLengthBits), static_cast<qsizetype>(length)));
    }
    case Other:
      return others_[v];
    case Null:
      break;
  }
  return QVariant();
}

RecordSet::RecordSet(QStringList columns, RecordValues values) : columns_(std::move(columns)), values_(std::move(values)) {
  // With 3 columns, 7 values make 2 rows and the odd one is not reachable. No columns means no
  // rows, and no division by zero.
  rows_ = columns_.isEmpty() ? 0 : static_cast<int>(values_.Size() / static_cast<size_t>(columns_.size()));
  // Goes backwards so that, of columns with the same name, the first is inserted last and wins, as
  // in the search of ColumnIndex.
  for (int i = columns_.size() - 1; i >= 0; --i) index_.insert(columns_[i], i);
}

namespace {
RecordValues ValuesOf(const std::vector<QVariant>& values) {
  RecordValues out;
  for (const QVariant& v : values) out.Add(v);
  return out;
}
}  // namespace

RecordSet::RecordSet(QStringList columns, const std::vector<QVariant>& values)
    : RecordSet(std::move(columns), ValuesOf(values)) {}

int RecordSet::ColumnIndex(const QString& name) const {
  // Callers nearly always spell the name as the query did: look that up first,
  // then fall back to a comparison without regard to case.
  const auto it = index_.constFind(name);
  if (it != index_.constEnd()) return it.value();
  for (int i = 0; i < columns_.size(); ++i)
    if (columns_[i].compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

DatabaseField RecordSet::Field(int row, int index0) const {
  // Also catches the -1 ColumnIndex gives for an unknown name, and a current row outside the set:
  // both yield a default field.
  if (row < 0 || row >= RecordCount() || index0 < 0 || index0 >= FieldCount()) return {};
  return DatabaseField(columns_[index0],
                       values_.At(static_cast<size_t>(row) * static_cast<size_t>(FieldCount()) + static_cast<size_t>(index0)));
}

std::optional<qint64> RecordSet::IntegerAt(int row, int index0) const {
  if (row < 0 || row >= RecordCount() || index0 < 0 || index0 >= FieldCount()) return std::nullopt;
  // Values lie row after row: with 4 columns, row 2 and column 1 are at 2 * 4 + 1 = 9.
  return values_.IntegerAt(static_cast<size_t>(row) * static_cast<size_t>(FieldCount()) + static_cast<size_t>(index0));
}

DatabaseField RecordSet::Field(int row, const QString& name) const { return Field(row, ColumnIndex(name)); }

DatabaseField RecordSet::Field(const QString& name) const { return Field(current_, name); }

// Positions count from 1 here, so 0 becomes -1 and gives a default field.
DatabaseField RecordSet::IdxField(int position1) const { return Field(current_, position1 - 1); }

DatabaseField RecordSet::ColumnAt(int index0) const { return Field(current_, index0); }
