/*
 * Computes the forecast list in two passes over one record set: the first reads a break point for
 * each record, the second builds the rows and rates them with Valutazione. Rows are made only
 * after all break points have been read, so a failure part way gives an empty list and not a
 * shortened one.
 */
#include "StatsPronNumRitCalc.h"

#include <cstdlib>
#include <optional>

#include "Log.h"
#include "data/archive/mDB_Stats.h"

namespace pronrit {

qint64 Valutazione(qint64 distanza) {
  // Only the size of the distance counts: -12 and 12 both give 3 stars.
  const qint64 d = distanza < 0 ? -distanza : distanza;
  if (d <= 5) return 5;
  if (d <= 10) return 4;
  if (d <= 15) return 3;
  if (d <= 20) return 2;
  if (d <= 30) return 1;
  return 0;
}

std::vector<Riga> Calcola(const QString& filtro, const QString& ordine, bool soloRottura, DbRef ref,
                          bool* fallito) {
  std::vector<Riga> out;
  std::optional<RecordSet> rs = mDB::GetRsPronosticoRitardi(filtro, ordine, ref);
  // A missing record set counts as a failure only when the handle reports an error; otherwise it
  // is an empty result.
  if (fallito) *fallito = !rs && mDB::Resolve(ref).Error;

  // Break point of each record, in record order.
  std::vector<qint64> rottura;
  Log::Write(QStringLiteral("--------------------------------------"));
  Log::Write(QStringLiteral("iCnt = 0"));
  if (!rs || rs->RecordCount() < 1) return out;

  rottura.reserve(static_cast<size_t>(rs->RecordCount()));
  for (rs->MoveFirst(); !rs->AfterLastRow(); rs->MoveNext()) {
    Log::Write(QStringLiteral("iCnt = %1").arg(rottura.size() + 1));
    rottura.push_back(mDB::GetRs_ST05_ValoreMedio(rs->Field(QStringLiteral("NUMERO")).IntegerValue(),
                                                  rs->Field(QStringLiteral("RIT_MEDIO")).IntegerValue(), ref));
    // A break point that could not be read is no 0: the list is not made.
    if (mDB::Resolve(ref).Error) {
      if (fallito) *fallito = true;
      return out;
    }
  }

  Log::Write(QStringLiteral("iCnt = 0"));
  size_t k = 0;
  // k advances in the loop header, so it also moves past records the filter skips and rottura[k]
  // stays paired with its record.
  for (rs->MoveFirst(); !rs->AfterLastRow(); rs->MoveNext(), ++k) {
    Log::Write(QStringLiteral("iCnt = %1").arg(k + 1));
    const qint64 bp = rottura[k];
    const qint64 attuale = rs->Field(QStringLiteral("RIT_ATTUALE")).IntegerValue();
    // With a break point of 52 and a current delay of 40 the number is left out; without the
    // filter it is listed, and its distance of -12 earns 3 stars.
    if (soloRottura && attuale < bp) continue;
    Riga r;
    r.numero = rs->Field(QStringLiteral("NUMERO")).IntegerValue();
    r.rottura = bp;
    r.ritardoAttuale = attuale;
    r.valutazione = Valutazione(attuale - bp);
    r.celle << mDB::StringValueUTF8(rs->Field(QStringLiteral("NUMERO")))
            << mDB::StringValueUTF8(rs->Field(QStringLiteral("NUM_USCITE")))
            << mDB::StringValueUTF8(rs->Field(QStringLiteral("RIT_MASSIMO")))
            << mDB::StringValueUTF8(rs->Field(QStringLiteral("RIT_MEDIO"))) << QString::number(bp)
            << mDB::StringValueUTF8(rs->Field(QStringLiteral("RIT_ATTUALE"))) << QString::number(r.valutazione);
    out.push_back(std::move(r));
  }
  return out;
}

}  // namespace pronrit
