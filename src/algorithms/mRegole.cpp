/*
 * Maps a rule's numeric command and kind codes to Italian captions and checks a rule's values. A
 * caption's position in its list is its code, so both lists must keep the order of the header's
 * constants. ErroreRegola uses the same lookups, taking an empty caption as an unknown code, and
 * returns the first problem it meets.
 */
#include "mRegole.h"


namespace mRegole {

const QStringList& Comandi() {
  static const QStringList c = {QStringLiteral("Seleziona"), QStringLiteral("Deseleziona"),
                                QStringLiteral("Disabilita"), QStringLiteral("Inverti selezione")};
  return c;
}

const QStringList& Tipologie() {
  static const QStringList t = {QStringLiteral("Numeri più ritardatari"),
                                QStringLiteral("Numeri più frequenti"),
                                QStringLiteral("Ultime estrazioni"),
                                QStringLiteral("Gemelli"),
                                QStringLiteral("Numeri esatti"),
                                QStringLiteral("Da pos. ritar. ultime estrazioni"),
                                QStringLiteral("Da pos. freq. ultime estrazioni"),
                                QStringLiteral("Decadi")};
  return t;
}

namespace {
// The bounds are tested on the 64-bit value before the cast, so a huge code cannot wrap into a
// valid index.
QString Caption(const QStringList& list, qint64 codice) {
  return codice >= 0 && codice < list.size() ? list.at(static_cast<int>(codice)) : QString();
}
}  // namespace

QString CaptionComando(qint64 codice) { return Caption(Comandi(), codice); }
QString CaptionTipologia(qint64 codice) { return Caption(Tipologie(), codice); }

bool ConIntervallo(qint64 tipo) { return tipo != kGemelli && tipo != kDecadi; }

QString ErroreRegola(const AL02_REGOLE& r, ValoriDati dati) {
  if (CaptionComando(r.AL02_COMANDO).isEmpty()) return QStringLiteral("Scegli un comando dall'elenco.");
  if (CaptionTipologia(r.AL02_TIPO).isEmpty()) return QStringLiteral("Scegli una tipologia dall'elenco.");
  // Twins and decades stop here, whatever their range fields hold.
  if (!ConIntervallo(r.AL02_TIPO)) return QString();
  if (dati.dal && r.AL02_DAL < 1) return QStringLiteral("Il valore \"Dal\" deve essere almeno 1.");
  if (dati.al && r.AL02_AL < 1) return QStringLiteral("Il valore \"Al\" deve essere almeno 1.");
  // One given value is enough to compare both: a typed start of 20 is refused against a stored end
  // of 10.
  if ((dati.dal || dati.al) && r.AL02_DAL > r.AL02_AL)
    return QStringLiteral("Il valore \"Dal\" non può superare il valore \"Al\".");
  if (r.AL02_TIPO == kNumeriEsatti && ((dati.dal && r.AL02_DAL > 90) || (dati.al && r.AL02_AL > 90)))
    return QStringLiteral("I numeri esatti vanno da 1 a 90.");
  return QString();
}

}  // namespace mRegole
