#pragma once
// The words of an algorithm's rules: the captions of the commands and of the
// kinds (number sources), which kinds read a range, and the check the values
// the player gives a rule pass before it is stored.
//
// Commands (AL02_COMANDO): 0 "Seleziona", 1 "Deseleziona", 2 "Disabilita",
// 3 "Inverti selezione".
// Kinds (AL02_TIPO): 0 "Numeri più ritardatari", 1 "Numeri più frequenti",
// 2 "Ultime estrazioni", 3 "Gemelli", 4 "Numeri esatti",
// 5 "Da pos. ritar. ultime estrazioni", 6 "Da pos. freq. ultime estrazioni",
// 7 "Decadi". Kinds 3 and 7 have a fixed source and read no range.

#include <QString>
#include <QStringList>

#include "data/user/AL02_REGOLE.h"

namespace mRegole {

// The command codes.
constexpr qint64 kSeleziona = 0;
constexpr qint64 kDeseleziona = 1;
constexpr qint64 kDisabilita = 2;
constexpr qint64 kInvertiSelezione = 3;

// The kind codes.
constexpr qint64 kRitardatari = 0;
constexpr qint64 kFrequenti = 1;
constexpr qint64 kUltimeEstrazioni = 2;
constexpr qint64 kGemelli = 3;
constexpr qint64 kNumeriEsatti = 4;  // the range holds the numbers themselves (1 to 90)
constexpr qint64 kPosRitardoUltime = 5;
constexpr qint64 kPosFrequenzaUltime = 6;
constexpr qint64 kDecadi = 7;

// Captions in code order.
const QStringList& Comandi();
const QStringList& Tipologie();

// The caption of a code; empty for a code outside the vocabulary.
QString CaptionComando(qint64 codice);
QString CaptionTipologia(qint64 codice);

// True for the kinds whose range (AL02_DAL to AL02_AL) means something.
bool ConIntervallo(qint64 tipo);

// The range values the player gave a rule in the editor, which the check
// looks at: those typed into their fields, and both when another kind was
// chosen (the range then means other numbers). A value the rule was read
// with is stored again as it is, whatever it is.
struct ValoriDati {
  bool dal = true;
  bool al = true;
};

// Why the rule cannot be stored, as a short Italian sentence for the user, or
// the empty text when it can: a known command and kind and, for the kinds that
// read a range, of the values given (`dati`) a start and an end of at least 1,
// a start not above the end, and numbers no higher than 90 where the range
// holds the numbers themselves.
QString ErroreRegola(const AL02_REGOLE& r, ValoriDati dati = {});

}  // namespace mRegole
