/*
 * Fills the chronology board with the delay ranking. Construction ends in Event_Open, which clears
 * the tables before SettaColori reads the archive, so nothing from an earlier reading survives a
 * failed one. Row order gives the position in dicPos; the date of the last output becomes the
 * small text.
 */
#include "wStatsCronomiaRit.h"

#include "data/archive/mDB.h"

wStatsCronomiaRit::wStatsCronomiaRit(QWidget* parent)
    : StatsCronomiaBoard(parent,
                         {QStringLiteral("Cronomia Ritardi"), QStringLiteral("Tavola Cromatica Ritardi"),
                          QStringLiteral("La Tavola Cromatica Ritardi è una rappresentazione grafica a colori dei "
                                         "ritardi dei 90 numeri. Il riquadro sottostante visualizza tutti i 90 "
                                         "numeri in riquadri colorati. I valori dei colori vanno dal verde (i più "
                                         "ritardatari) al rosso (i meno ritardatari)."),
                          QStringLiteral("/cronomia-ritardi/")},
                         8, 2) {
  Event_Open();
}

wStatsCronomiaRit::~wStatsCronomiaRit() = default;

void wStatsCronomiaRit::Event_Open() {
  dicNumeri = {};
  dicPos = {};
  SettaColori();
}

void wStatsCronomiaRit::SettaColori() {
  std::optional<RecordSet> rs = mDB::GetRs_ST03_Ritardatari(999);
  // The error counts only when no record set came back; an empty one is a valid answer and leaves
  // the tables empty.
  DopoLettura(!rs && mDB::Resolve().Error);
  if (!rs || rs->RecordCount() == 0) return;
  qint64 k = 0;
  for (rs->MoveFirst(); !rs->AfterLastRow(); rs->MoveNext()) {
    ++k;
    // Trimmed because TestoPiccolo finds entries by exact text, and a stray space would hide the
    // number.
    const QString key = rs->Field("ST03_NUMBER").StringValue().trimmed();
    dicNumeri.insert(key, mDB::ItalianShortDate(rs->Field("ST03_LAST")));
    dicPos.insert(key, k);
  }
}

std::optional<QString> wStatsCronomiaRit::TestoPiccolo(const QString& key) const {
  const auto it = dicNumeri.constFind(key);
  if (it == dicNumeri.constEnd()) return std::nullopt;
  // An empty date is still returned as a text; nullopt is kept for numbers that the ranking did
  // not contain.
  return it.value();
}
