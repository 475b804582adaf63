#include "mFunz.h"

#include <QMutex>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QEventLoop>
#include <QRegularExpression>
#include <QTimer>
#include <cmath>
#include <limits>

#include "Log.h"

namespace mFunz {
namespace {

// How often a message the program says by itself looks whether the
// player's dialog is closed.
constexpr int kGiroAttesaDialogoMs = 50;

QMutex& HandlerMutex() {
  static QMutex m;
  return m;
}

DialogHandler& CurrentHandler() {
  static DialogHandler h;
  return h;
}

}  // namespace

DialogHandler SetDialogHandler(DialogHandler handler) {
  QMutexLocker lock(&HandlerMutex());
  DialogHandler previous = std::move(CurrentHandler());
  CurrentHandler() = std::move(handler);
  return previous;
}

void ShowDialog(const QString& title, const QString& message, const QString& explanation, bool question) {
  std::function<void(const QString&, const QString&, const QString&, bool)> show;
  {
    QMutexLocker lock(&HandlerMutex());
    show = CurrentHandler().showDialog;
  }
  if (show) {
    show(title, message, explanation, question);
  } else {
    Log::Write("mFunz.ShowDialog - " + title + " - " + message + " - " + explanation);
  }
}

bool ShowQuestionYesNo(const QString& title, const QString& message, const QString& explanation) {
  std::function<bool(const QString&, const QString&, const QString&)> ask;
  {
    QMutexLocker lock(&HandlerMutex());
    ask = CurrentHandler().askYesNo;
  }
  if (ask) return ask(title, message, explanation);
  Log::Write("mFunz.ShowQuestionYesNo - " + title + " - " + message + " - " + explanation);
  return false;
}

void DiDaSolo(const QString& title, const QString& message, const QString& explanation) {
  if (DialogoAperto()) {
    // Over the dialog the player answers nothing opens: a key or a click
    // meant for it would go to this one.
    QEventLoop attesa;
    QTimer giro;
    giro.setInterval(kGiroAttesaDialogoMs);
    QObject::connect(&giro, &QTimer::timeout, &attesa, [&attesa] {
      if (!DialogoAperto()) attesa.quit();
    });
    giro.start();
    attesa.exec();
  }
  ShowDialog(title, message, explanation, false);
}

bool DialogoAperto() {
  std::function<bool()> open;
  {
    QMutexLocker lock(&HandlerMutex());
    open = CurrentHandler().dialogOpen;
  }
  return open && open();
}

void ChiudiDialogo(const QString& message) {
  std::function<void(const QString&)> close;
  {
    QMutexLocker lock(&HandlerMutex());
    close = CurrentHandler().closeDialog;
  }
  if (close) close(message);
}

std::optional<QDateTime> ToDate(const QString& text) {
  static const QRegularExpression sqlDate(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
  const QString t = text.trimmed().toLower();
  const auto m = sqlDate.match(t);
  if (!m.hasMatch()) return std::nullopt;
  const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  if (!d.isValid()) return std::nullopt;
  return QDateTime(d, QTime(0, 0, 0), Qt::LocalTime);
}

QString FormatText(double value, qint64 decimals) {
  if (decimals < 0) decimals = 0;
  if (decimals > 23) decimals = 23;
  // The integer part is all "#": digits only where significant, so a zero
  // integer part is left out before the point (".30"); with no decimals a
  // zero still reads "0".
  QString s = QString::number(value, 'f', static_cast<int>(decimals));
  if (s == "-0" || (s.startsWith("-") && s.mid(1).toDouble() == 0.0)) s = s.mid(1);
  if (decimals > 0) {
    if (s.startsWith(QStringLiteral("0."))) s.remove(0, 1);
    else if (s.startsWith(QStringLiteral("-0."))) s.remove(1, 1);
  }
  s.replace(',', '.');
  return s;
}

double ValDecimale(const QString& text) {
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n && (text[i] == u' ' || text[i] == u'\t')) ++i;
  const qsizetype start = i;
  if (i < n && (text[i] == u'+' || text[i] == u'-')) ++i;
  bool digits = false, point = false;
  for (; i < n; ++i) {
    const QChar ch = text[i];
    if (ch >= u'0' && ch <= u'9') {
      digits = true;
    } else if (ch == u'.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!digits) return 0.0;
  bool ok = false;
  const double v = text.mid(start, i - start).toDouble(&ok);  // C locale: "." is the point
  return ok && std::isfinite(v) ? v : 0.0;
}

qint64 Val(const QString& text) {
  const double v = ValDecimale(text);
  if (v >= 9.2e18) return std::numeric_limits<qint64>::max();
  if (v <= -9.2e18) return std::numeric_limits<qint64>::min();
  return static_cast<qint64>(std::trunc(v));
}

qint64 RandomNumber(qint64 lowest, qint64 highest) {
  if (lowest > highest) std::swap(lowest, highest);
  if (lowest == highest) return lowest;
  return QRandomGenerator::global()->bounded(lowest, highest + 1);
}

QString LongEuropeanDate(const QDate& date, const QString& separator) {
  const QString day = (QStringLiteral("00") + QString::number(date.day())).right(2);
  const QString month = (QStringLiteral("00") + QString::number(date.month())).right(2);
  const QString year = (QStringLiteral("0000") + QString::number(date.year())).right(4);
  return day + separator + month + separator + year;
}

QString NomeFileSicuro(const QString& nome, const QString& estensione) {
  // Quotes make the file dialog read a list of names, "*", "?" and "[" a
  // filter, a leading "~" the home folder, a leading "." a hidden file; the
  // rest are separators or reserved on some file systems.
  QString out;
  out.reserve(nome.size() + estensione.size() + 1);
  for (QChar c : nome) {
    if (c == u'"') continue;
    if (c.category() == QChar::Other_Control) continue;
    if (QStringView(u"/\\:*?<>|[]").contains(c))
      out += u'-';
    else
      out += c;
  }
  const QString bordi = QStringLiteral(" .-~");
  qsizetype da = 0, a = out.size();
  while (da < a && bordi.contains(out[da])) ++da;
  while (a > da && bordi.contains(out[a - 1])) --a;
  out = out.mid(da, a - da);
  // Room for the extension within the file systems' 255 bytes.
  while (out.toUtf8().size() > 200) out.chop(out.back().isLowSurrogate() ? 2 : 1);
  const QString finale = QStringLiteral(".") + estensione;
  if (out.endsWith(finale, Qt::CaseInsensitive)) out.chop(finale.size());
  while (!out.isEmpty() && bordi.contains(out.back())) out.chop(1);
  if (out.isEmpty()) out = QStringLiteral("Sistema");
  return out + finale;
}

}  // namespace mFunz
