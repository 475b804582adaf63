#include "VerificaColonne.h"

#include <algorithm>

namespace verifica {

namespace {

// A field read strictly: blanks around digits only, the value when it lies in
// 1 to 90, else nothing.
std::optional<qint64> NumeroDa1a90(const QString& testo) {
  const QString t = testo.trimmed();
  if (t.isEmpty() || t.size() > 3) return std::nullopt;
  qint64 v = 0;
  for (QChar c : t) {
    if (c < u'0' || c > u'9') return std::nullopt;
    v = v * 10 + (c.unicode() - u'0');
  }
  if (v < 1 || v > 90) return std::nullopt;
  return v;
}

bool Contiene(const ClsColonna& c, qint64 n) {
  return c.Num1 == n || c.Num2 == n || c.Num3 == n || c.Num4 == n || c.Num5 == n || c.Num6 == n;
}

}  // namespace

LetturaEstrazione LeggiEstrazione(const std::array<QString, 6>& numeri, const QString& jolly) {
  LetturaEstrazione out;
  out.Vuota = std::all_of(numeri.begin(), numeri.end(), [](const QString& t) { return t.trimmed().isEmpty(); });
  if (out.Vuota) {
    out.Errore = QStringLiteral("Scrivi i sei numeri estratti, da 1 a 90.");
    return out;
  }
  Estrazione e;
  for (size_t i = 0; i < numeri.size(); ++i) {
    const std::optional<qint64> v = NumeroDa1a90(numeri[i]);
    if (!v) {
      out.Errore = QStringLiteral("Il N.%1 deve essere un numero da 1 a 90.").arg(i + 1);
      return out;
    }
    for (size_t k = 0; k < i; ++k) {
      if (e.Numeri[k] == *v) {
        out.Errore = QStringLiteral("Il numero %1 è scritto due volte tra i numeri estratti.").arg(*v);
        return out;
      }
    }
    e.Numeri[i] = *v;
  }
  if (!jolly.trimmed().isEmpty()) {
    const std::optional<qint64> j = NumeroDa1a90(jolly);
    if (!j) {
      out.Errore = QStringLiteral("Il Jolly deve essere un numero da 1 a 90.");
      return out;
    }
    if (std::find(e.Numeri.begin(), e.Numeri.end(), *j) != e.Numeri.end()) {
      out.Errore = QStringLiteral("Il Jolly non può essere uno dei sei numeri estratti.");
      return out;
    }
    e.Jolly = *j;
  }
  out.Draw = e;
  return out;
}

const QStringList& EtichetteTotali() {
  static const QStringList labels = {"0", "1", "2", "3", "4", "5", "5+1", "6"};
  return labels;
}

int RigaTotale(qint8 risultato) {
  if (risultato >= 0 && risultato <= 5) return risultato;
  if (risultato == CinquePiuUno) return 6;
  if (risultato == 6) return 7;
  return -1;
}

const QString& TestoRisultato(qint8 risultato) {
  static const QString empty;
  const int row = RigaTotale(risultato);
  return row < 0 ? empty : EtichetteTotali()[row];
}

EsitoVerifica VerificaColonne(const std::vector<ClsColonna>& colonne, const Estrazione& e) {
  EsitoVerifica out;
  out.risultati.resize(colonne.size());
  for (size_t k = 0; k < colonne.size(); ++k) {
    const ClsColonna& c = colonne[k];
    qint8 punti = 0;
    for (qint64 n : e.Numeri) punti += Contiene(c, n) ? 1 : 0;
    if (punti == 5 && e.Jolly != 0 && Contiene(c, e.Jolly)) punti = CinquePiuUno;
    out.risultati[k] = punti;
    ++out.totali[static_cast<size_t>(RigaTotale(punti))];
  }
  return out;
}

qint64 LeggiNumero(const QString& testo) {
  int i = 0;
  const int n = static_cast<int>(testo.size());
  while (i < n && testo[i].isSpace()) ++i;
  bool negativo = false;
  if (i < n && (testo[i] == u'-' || testo[i] == u'+')) negativo = testo[i++] == u'-';
  qint64 v = 0;
  for (int cifre = 0; i < n && testo[i] >= u'0' && testo[i] <= u'9' && cifre < 18; ++i, ++cifre)
    v = v * 10 + (testo[i].unicode() - u'0');
  return negativo ? -v : v;
}

std::vector<qint64> NumeriSistema(const QString& testo) {
  std::vector<qint64> out;
  if (testo.isEmpty()) return out;
  const QStringList pezzi = testo.split(u',');
  out.reserve(static_cast<size_t>(pezzi.size()));
  for (const QString& p : pezzi) out.push_back(LeggiNumero(p));
  return out;
}

qint64 ContaNumeriVincenti(const std::vector<qint64>& numeri, const Estrazione& e) {
  qint64 conta = 0;
  for (qint64 estratto : e.Numeri) {
    if (std::find(numeri.begin(), numeri.end(), estratto) != numeri.end()) ++conta;
  }
  return conta;
}

QByteArray TestoCsv(const std::vector<ClsColonna>& colonne) {
  QByteArray out;
  out.reserve(static_cast<qsizetype>(colonne.size()) * 18);
  for (const ClsColonna& c : colonne) {
    const qint64 nums[6] = {c.Num1, c.Num2, c.Num3, c.Num4, c.Num5, c.Num6};
    for (int i = 0; i < 6; ++i) {
      if (i > 0) out += ';';
      out += QByteArray::number(nums[i]);
    }
    out += '\n';
  }
  return out;
}

QString NomeFileSuggerito(const QString& nome) {
  // Quotes make the file dialog read a list of names, "*", "?" and "[" a
  // filter, a leading "~" the home folder, a leading "." a hidden file; the
  // rest are separators or reserved on some file systems.
  QString out;
  out.reserve(nome.size() + 4);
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
  if (out.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive)) out.chop(4);
  while (!out.isEmpty() && bordi.contains(out.back())) out.chop(1);
  if (out.isEmpty()) out = QStringLiteral("Sistema");
  return out + QStringLiteral(".csv");
}

}  // namespace verifica
