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

class RecordSet {
 public:
  RecordSet() = default;
  RecordSet(QStringList columns, std::vector<std::vector<QVariant>> rows);

  int RecordCount() const { return static_cast<int>(rows_.size()); }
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
  const std::vector<QVariant>& Row(int row) const { return rows_.at(static_cast<size_t>(row)); }
  const std::vector<std::vector<QVariant>>& Rows() const { return rows_; }

 private:
  QStringList columns_;
  QHash<QString, int> index_;  // name as the query wrote it -> position
  std::vector<std::vector<QVariant>> rows_;
  int current_ = 0;
};
