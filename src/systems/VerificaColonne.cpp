/*
 * Checks lottery columns against a draw, reads the draw and the system's numbers from text, and
 * writes columns as CSV. LeggiEstrazione is strict and yields a draw only when its fields pass
 * every test, while LeggiNumero takes what digits it finds. Both VerificaColonne overloads score a
 * column alike, from 0 to 6 with a separate value for five plus the Jolly, and RigaTotale turns
 * that score into a row of the totals. The long loops over compact columns can be halted through
 * an optional flag.
 */
#include "VerificaColonne.h"

#include <QSaveFile>

#include <algorithm>
#include <bit>

#include "Motivi.h"
#include "ScritturaIntera.h"
#include "mFunz.h"

namespace verifica {

namespace {

// A field read strictly: blanks around digits only, the value when it lies in
// 1 to 90, else nothing.
std::optional<qint64> NumeroDa1a90(const QString& testo) {
  const QString t = testo.trimmed();
  // At most three characters, so 007 reads as 7 while 0090 is refused; the cap also keeps v far
  // from overflow.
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
  // Only the six numbers decide: a Jolly typed alone still counts as an empty form.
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
  // A blank Jolly is allowed and leaves e.Jolly as it was; the checks take 0 as no Jolly.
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
  // Five plus Jolly sits between 5 and 6 in the labels, so a plain 6 goes to row 7.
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
    // Walks the drawn numbers, not the column's, so a number written twice in the column counts
    // once and the score stays within 0 to 6.
    for (qint64 n : e.Numeri) punti += Contiene(c, n) ? 1 : 0;
    // The Jolly counts only beside exactly five hits: with 1 to 6 drawn and Jolly 7, the column 1
    // 2 3 4 5 7 becomes 5+1, while 1 2 3 4 7 8 stays at 4.
    if (punti == 5 && e.Jolly != 0 && Contiene(c, e.Jolly)) punti = CinquePiuUno;
    out.risultati[k] = punti;
    ++out.totali[static_cast<size_t>(RigaTotale(punti))];
  }
  return out;
}

EsitoVerifica VerificaColonne(const ColonneCompatte& colonne, const Estrazione& e, const std::atomic<bool>* ferma) {
  EsitoVerifica out;
  const qint64 n = colonne.Count();
  out.risultati.resize(static_cast<size_t>(n));
  // Each drawn number has its bit: a column's hits are the bits its numbers
  // gather (a number written twice in a column still counts once).
  std::array<quint8, 256> bit{};
  // Drawn number i sets bit i. With 10 and 25 in the first two places, a column holding both
  // gathers 1 | 2 = 3, whose two set bits are its two hits.
  for (size_t i = 0; i < e.Numeri.size(); ++i)
    if (e.Numeri[i] >= 0 && e.Numeri[i] <= 255) bit[static_cast<size_t>(e.Numeri[i])] |= static_cast<quint8>(1u << i);
  const qint64 jolly = e.Jolly;
  const ColonneCompatte::Sei* numeri = colonne.Numeri();
  const bool interi = colonne.Interi();
  for (qint64 k = 0; k < n; ++k) {
    // A stop is heard every 64K columns (well under a millisecond apart).
    if ((k & 0xFFFF) == 0 && ferma && ferma->load(std::memory_order_relaxed)) {
      // Cut to the columns already scored, so the results and the totals describe the same k
      // columns after a stop.
      out.risultati.resize(static_cast<size_t>(k));
      break;
    }
    qint8 punti;
    bool conJolly = false;
    if (interi) {
      const ColonneCompatte::Sei& s = numeri[k];
      const unsigned presi = bit[s[0]] | bit[s[1]] | bit[s[2]] | bit[s[3]] | bit[s[4]] | bit[s[5]];
      punti = static_cast<qint8>(std::popcount(presi));
      if (punti == 5 && jolly != 0)
        for (quint8 v : s) conJolly = conJolly || v == jolly;
    } else {
      const ClsColonna c = colonne.ToClsColonna(k);
      punti = 0;
      for (qint64 d : e.Numeri) punti += Contiene(c, d) ? 1 : 0;
      conJolly = punti == 5 && jolly != 0 && Contiene(c, jolly);
    }
    if (conJolly) punti = CinquePiuUno;
    out.risultati[static_cast<size_t>(k)] = punti;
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
  // Eighteen digits always fit in a qint64. Reading ends at the first other character: 12abc gives
  // 12, and text without a leading number gives 0.
  for (int cifre = 0; i < n && testo[i] >= u'0' && testo[i] <= u'9' && cifre < 18; ++i, ++cifre)
    v = v * 10 + (testo[i].unicode() - u'0');
  return negativo ? -v : v;
}

std::vector<qint64> NumeriSistema(const QString& testo) {
  std::vector<qint64> out;
  // Splitting an empty string would give one empty piece, hence a 0. Empty pieces elsewhere do
  // give it: 5,,8 becomes 5, 0, 8.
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
  // Six two-digit numbers, five semicolons and the line end: 12 + 5 + 1 = 18 bytes.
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

QByteArray TestoCsv(const ColonneCompatte& colonne, qint64 da, qint64 a) {
  QByteArray out;
  da = std::max<qint64>(da, 0);
  a = std::min(a, colonne.Count());
  if (a <= da) return out;
  out.reserve(static_cast<qsizetype>((a - da) * 18));
  for (qint64 k = da; k < a; ++k) {
    const ClsColonna c = colonne.ToClsColonna(k);
    const qint64 nums[6] = {c.Num1, c.Num2, c.Num3, c.Num4, c.Num5, c.Num6};
    for (int i = 0; i < 6; ++i) {
      if (i > 0) out += ';';
      const qint64 v = nums[i];
      if (v >= 0 && v < 10) {
        out += static_cast<char>('0' + v);
      } else if (v >= 10 && v < 100) {
        out += static_cast<char>('0' + v / 10);
        out += static_cast<char>('0' + v % 10);
      } else {
        out += QByteArray::number(v);
      }
    }
    out += '\n';
  }
  return out;
}

// Writes through QSaveFile, so the target keeps its former content until the last step succeeds.
// The result tells a stop (fermata) from a failure (errore and testoErrore).
EsitoCsv ScriviCsv(const ColonneCompatte& colonne, const QString& percorso, std::atomic<qint64>* scritte,
                   const std::atomic<bool>* ferma) {
  EsitoCsv esito;
  QSaveFile file(percorso);
  auto fallita = [&]() {
    esito.ok = false;
    // Reason and text are taken before cancelWriting, which can replace the file's error.
    // WriteError stands in when the file gives none.
    esito.errore = file.error() != QFileDevice::NoError ? file.error() : QFileDevice::WriteError;
    esito.testoErrore = motivo::ScritturaFallita(file, percorso);
    file.cancelWriting();
    return esito;
  };
  // A write the disk takes only in part says nothing of why: the rest,
  // written again, either goes or fails with the system's reason (a full
  // disk), which the message then gives.
  auto scrivi = [&file](const QByteArray& testo) {
    qint64 scritti = file.write(testo);
    if (scritti >= 0 && scritti < testo.size()) {
      const qint64 resto = file.write(testo.constData() + scritti, testo.size() - scritti);
      if (resto > 0) scritti += resto;
    }
    return scritti == testo.size();
  };
  if (!file.open(QIODevice::WriteOnly)) return fallita();
  // A stretch of lines at a time (about a megabyte), so a stop is heard at once.
  constexpr qint64 kTratto = 65536;
  const qint64 n = colonne.Count();
  for (qint64 da = 0; da < n; da += kTratto) {
    if (ferma && ferma->load(std::memory_order_relaxed)) {
      file.cancelWriting();
      esito.fermata = true;
      return esito;
    }
    const QByteArray testo = TestoCsv(colonne, da, std::min(n, da + kTratto));
    if (!scrivi(testo)) return fallita();
    // Lines handed to the file so far, not necessarily on disk yet: for 150000 columns 65536,
    // 131072, then 150000.
    if (scritte) scritte->store(std::min(n, da + kTratto), std::memory_order_relaxed);
  }
  // Last point where a stop is heard; past it the file is completed under its name. With no
  // columns the loop is skipped and this is the only test.
  if (ferma && ferma->load()) {
    file.cancelWriting();
    esito.fermata = true;
    return esito;
  }
  // What is still in the file's buffer goes now, then to the disk itself,
  // before the file takes the name; failed, the name keeps what it had.
  if (!scrittura::Completa(file, percorso, &esito.testoErrore, &esito.errore)) {
    esito.ok = false;
    return esito;
  }
  esito.ok = true;
  return esito;
}

QString NomeFileSuggerito(const QString& nome) { return mFunz::NomeFileSicuro(nome, QStringLiteral("csv")); }

}  // namespace verifica
