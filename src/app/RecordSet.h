#pragma once
// A materialised query result, read row by row like a cursor or by index.
// Columns are found by name without regard to letter case, or by position.

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// One column value of one row. A field taken by a name the result does not
// have is "missing" (Exists() is false) and reads as NULL.
class DatabaseField {
 public:
  DatabaseField() = default;
  DatabaseField(QString name, QVariant value) : name_(std::move(name)), value_(std::move(value)), exists_(true) {}

  bool Exists() const { return exists_; }
  const QString& Name() const { return name_; }
  const QVariant& Value() const { return value_; }
  bool IsNull() const { return !value_.isValid() || value_.isNull(); }

  QString StringValue() const;
  qint64 IntegerValue() const;
  double DoubleValue() const;
  bool BooleanValue() const;  // true exactly when the stored integer is 1 (or text "true")
  // The date of an SQL date or date-time text ("YYYY-MM-DD[ HH:MM:SS]"); nullopt for NULL or unreadable text.
  std::optional<QDate> DateValue() const;
  std::optional<QDateTime> DateTimeValue() const;

 private:
  QString name_;
  QVariant value_;
  bool exists_ = false;
};

// The values of a result, row after row, in 9 bytes each: 8 for the value,
// 1 for its kind. A number or a NULL is kept in place, a text beside in one
// run of UTF-8, anything else (bytes) as a QVariant beside.
class RecordValues {
 public:
  // Any value: an invalid QVariant is a NULL.
  void Add(const QVariant& value);
  void AddInteger(qint64 value);
  void AddReal(double value);
  void AddNull();
  // A text given in UTF-8; it reads back as a QString.
  void AddText(const char* utf8, qsizetype bytes);
  // Bytes or anything else, kept as it is.
  void AddOther(QVariant value);

  size_t Size() const { return kinds_.size(); }
  QVariant At(size_t index) const;
  // The value when it is a stored integer: nothing is made for it.
  std::optional<qint64> IntegerAt(size_t index) const {
    return kinds_[index] == Integer ? std::optional<qint64>(static_cast<qint64>(values_[index])) : std::nullopt;
  }

 private:
  enum Kind : quint8 { Null, Integer, Real, Text, Other };
  // A text's place in texts_: its offset above, its length in the low 24 bits.
  static constexpr int kTextLengthBits = 24;

  void Push(quint64 value, Kind kind) {
    values_.push_back(value);
    kinds_.push_back(kind);
  }

  std::vector<quint64> values_;
  std::vector<quint8> kinds_;
  std::string texts_;
  std::vector<QVariant> others_;
};

class RecordSet {
 public:
  RecordSet() = default;
  // The values row after row, as many to a row as there are columns (an
  // incomplete last row is never read).
  RecordSet(QStringList columns, RecordValues values);
  RecordSet(QStringList columns, const std::vector<QVariant>& values);

  int RecordCount() const { return rows_; }
  int FieldCount() const { return columns_.size(); }
  const QStringList& Columns() const { return columns_; }
  // Column name at a 0-based position.
  QString ColumnName(int index) const { return columns_.value(index); }
  // 0-based position of a column name (any letter case), or -1.
  int ColumnIndex(const QString& name) const;

  // Cursor over the rows.
  bool AfterLastRow() const { return current_ >= RecordCount(); }
  bool BeforeFirstRow() const { return current_ < 0; }
  void MoveNext() { if (current_ < RecordCount()) ++current_; }
  void MovePrevious() { if (current_ >= 0) --current_; }
  void MoveFirst() { current_ = 0; }
  void MoveLast() { current_ = RecordCount() - 1; }
  int CurrentRow() const { return current_; }
  void SetCurrentRow(int row) { current_ = row; }

  // Fields of the current row.
  DatabaseField Field(const QString& name) const;
  DatabaseField IdxField(int position1) const;  // 1-based, as the cursor APIs count
  DatabaseField ColumnAt(int index0) const;     // 0-based

  // Direct access to any row.
  DatabaseField Field(int row, const QString& name) const;
  DatabaseField Field(int row, int index0) const;
  // A value that is a stored integer (not a NULL, a real or a text); nullopt
  // otherwise and outside the result.
  std::optional<qint64> IntegerAt(int row, int index0) const;

 private:
  QStringList columns_;
  QHash<QString, int> index_;  // name as the query wrote it -> position
  // The whole result in one block: thousands of rows are not thousands of
  // small allocations.
  RecordValues values_;
  int rows_ = 0;
  int current_ = 0;
};
