/*
 * Fills the chronology board with the frequency ranking. The constructor passes the texts to the
 * base board and then calls Event_Open, which empties both tables and has SettaColori load them.
 * The row order of the query becomes the position in dicPos, while the counts in dicNumeri supply
 * the small text of the cells.
 */
#include "wStatsCronomiaFreq.h"

#include "data/archive/mDB.h"

wStatsCronomiaFreq::wStatsCronomiaFreq(QWidget* parent)
    : StatsCronomiaBoard(parent,
                         {QStringLiteral("Cronomia Frequenze"), QStringLiteral("Tavola Cromatica Frequenze"),
                          QStringLiteral("La Tavola Cromatica Frequenze è una rappresentazione grafica a colori "
                                         "della frequenza dei 90 numeri. Il riquadro sottostante visualizza tutti "
                                         "i 90 numeri in riquadri colorati. I valori dei colori vanno dal verde "
                                         "(i più frequenti) al rosso (i meno frequenti)."),
                          QStringLiteral("/cronomia-frequenze/")},
                         10, 4) {
  Event_Open();
}

wStatsCronomiaFreq::~wStatsCronomiaFreq() = default;

void wStatsCronomiaFreq::Event_Open() {
  dicNumeri = {};
  dicPos = {};
  SettaColori();
}

void wStatsCronomiaFreq::SettaColori() {
  std::optional<RecordSet> rs = mDB::GetRs_ST03_Frequenti(999);
  // Called before the early return and on success too, so the base learns the outcome of every
  // reading.
  DopoLettura(!rs && mDB::Resolve().Error);
  if (!rs || rs->RecordCount() == 0) return;
  qint64 k = 0;
  for (rs->MoveFirst(); !rs->AfterLastRow(); rs->MoveNext()) {
    // Positions start at 1 and follow the rows, so equal counts still get different positions: two
    // numbers tied in the first rows get 1 and 2.
    ++k;
    const QString key = rs->Field("ST03_NUMBER").StringValue().trimmed();
    dicNumeri.insert(key, rs->Field("ST03_COUNT").IntegerValue());
    dicPos.insert(key, k);
  }
}

// A number missing from the ranking gives no text at all, rather than a count of 0.
std::optional<QString> wStatsCronomiaFreq::TestoPiccolo(const QString& key) const {
  const auto it = dicNumeri.constFind(key);
  if (it == dicNumeri.constEnd()) return std::nullopt;
  return QString::number(it.value());
}
