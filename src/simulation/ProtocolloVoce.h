#pragma once
// The lines the program and its speech process (quintora-voce) exchange over
// the process's standard input and output, one message a line, in UTF-8:
//
//   to the process    "DI <text>"   say the text after those handed over before
//   from the process  "DETTO"       the oldest text not yet answered was spoken
//                                   to its end
//                     "MUTO"        it went unspoken (the engine is in error,
//                                   or never finished it)
//                     "LOG <line>"  a line for the program's debug log
//
// A text or a log line keeps its backslashes and line breaks as "\\", "\n"
// and "\r". Unknown lines are ignored on both sides.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace simulazione::protocollo {

inline constexpr char kDi[] = "DI ";
inline constexpr char kDetto[] = "DETTO";
inline constexpr char kMuto[] = "MUTO";
inline constexpr char kLog[] = "LOG ";

// The line `comando` followed by `testo`, escaped, and the line's end.
inline QByteArray Riga(const char* comando, const QString& testo = {}) {
  QByteArray out(comando);
  for (const char c : testo.toUtf8()) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  out += '\n';
  return out;
}

// The text after `comando` in `riga` (without its line's end), unescaped.
inline QString Testo(QByteArrayView riga, const char* comando) {
  const QByteArrayView resto = riga.sliced(qstrlen(comando));
  QByteArray out;
  out.reserve(resto.size());
  for (qsizetype i = 0; i < resto.size(); ++i) {
    const char c = resto[i];
    if (c != '\\' || i + 1 == resto.size()) {
      out += c;
      continue;
    }
    const char e = resto[++i];
    out += e == 'n' ? '\n' : e == 'r' ? '\r' : e;
  }
  return QString::fromUtf8(out);
}

}  // namespace simulazione::protocollo
