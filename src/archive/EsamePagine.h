#pragma once
// The check of every page an update read, before anything is written: what
// each page may write, the first draw in doubt and why, the stored draws to
// put right, and a stored draw whose page is still to be read. Four
// decisions, each in a function of its own (EsamePagine.cpp):
//   - a new draw's page: whether its draw may be stored, and with which
//     values (the reference copy's, for a draw the copy holds, whatever its
//     page does);
//   - a stored draw's page: whether its prizes are written again, whether
//     the draw is to be put right, or is in doubt;
//   - the pages against each other: two pages that give two draws the same
//     values are both in doubt;
//   - the first draw in doubt: nothing from it on is written.
//
// GUI-free, no network: the download chain hands it the pages with their
// replies (mConferma::Conferma) and the archive's connection, on its worker.

#include <QDate>
#include <QString>
#include <QVector>
#include <optional>

#include "ArchiveRebuild.h"
#include "ConfermaPagine.h"
#include "DrawStoring.h"

class DbSQLite;

namespace mConferma {

// A draw of the update: a stored draw whose page is read again (the latest
// stored draw, whose prizes are written again, and those before it), or a
// draw a year page lists after the latest; its replies, and what they decided.
struct Pagina {
  bool premi = false;   // a draw the archive holds
  bool ultima = false;  // ... the latest stored one
  // A new draw the reference copy holds: stored from the copy, its page not needed.
  bool dellaCopia = false;
  // A stored draw stored from a page that did not show it whole
  // (mDrawStoring::Incomplete): its page is read until one does.
  bool incompleta = false;
  qint64 anno = 0;
  qint64 concorso = 0;
  QString slug;
  Conferma conferma;
  QString Cosa() const;  // "Pagina dell'estrazione n.63 - Anno 2026 - Data 12-05-2026"
};

// What the check of every page found: for each page, whether it may be
// written and the row that says why not; the first draw in doubt; the
// stored draws to put right; and a stored draw whose page is to be read (an
// earlier update stored it, and a page shows its values).
struct Esame {
  struct Voce {
    bool scrivere = false;  // it may be written (a refresh refused keeps the prizes and is not in doubt)
    bool dubbio = false;    // it is in doubt: nothing from it on is written
    bool numeri = false;    // ... a stored draw, for its numbers (else for its prizes)
    bool nonChiesta = false;  // ... a new draw whose page was never asked for
    QString riga;           // why not, a whole row
    QString motivo;         // the same as a clause, for the draws after it
    QString detta;          // a row said before the writes (a stored draw confirmed by its page, a
                            // new draw taken from the reference copy)
    // A stored draw's prizes written again: every value the write changes,
    // from what to what ("i vincitori dei 3 punti 14.562 (in archivio:
    // 14.555)"); empty when it changes none.
    QString cambi;
    // ... and what its page does not show yet, as a clause
    // (mDrawStoring::NonAncoraMostrati): the stored categories kept, and
    // those of every draw of its time the archive lacks too.
    QString nonMostrati;
    // A stored draw's page that shows it whole (mDrawStoring::PaginaCompleta):
    // a category it shows empty is a value, written as the rest; the draw
    // waits for no other page.
    bool completa = false;
    // A new draw whose page does not show it whole: stored as it shows it,
    // and read again until a page does; the page's totals as a clause, when
    // they count otherwise than its categories.
    bool incompleta = false;
    QString totali;
    mDrawStoring::DetailDictionary detail;
    // How the amounts of `detail` are read: as published (lire before 2001),
    // or in euros (a draw taken from the reference copy).
    mDrawStoring::Amounts importi = mDrawStoring::Amounts::AsPublished;
  };
  QVector<Voce> voci;
  int primoDubbio = -1;
  // The page of the site's newest draw was not had: no new draw can be
  // checked against it, and nothing is written (its row in voci[primoDubbio])
  // but the new draws the reference copy holds, which are the first new
  // ones.
  bool senzaUltima = false;
  int nuoveDaVerificare = 0;  // the new draws the copy lacks
  bool occupato = false;  // the check met another program's lock
  QString motivoDb;
  // The stored draws to put right, with their values in the archive.
  Correzione correzione;
  QVector<mDrawStoring::DrawValues> inArchivio;
  // A stored draw whose page is to be read, with its values.
  std::optional<mDrawStoring::DrawValues> rileggere;
};

// What the check reads and keeps besides the pages.
struct Contesto {
  QDate oggi;           // the latest day a draw may be dated
  DbSQLite* archive = nullptr;
  // The draws already in the archive (read on first use, told of every
  // draw stored after), and what each page of the run gives its own draw
  // (made here, for the writes).
  mDrawStoring::KnownDraws* noti = nullptr;
  mDrawStoring::KnownDraws* pagine = nullptr;
  // The page whose failure stopped the first requests of the others (-1: none).
  int senzaRisposta = -1;
  // The reference copy's draws after the newest stored one, as the update
  // read them once (mArchiveRebuild::NelRiferimento): a new draw the copy
  // holds is stored with the copy's values. None: the copy holds none.
  const QVector<mArchiveRebuild::DelRiferimento>* riferimento = nullptr;
};

// The check of every page read (see the file comment).
Esame Esamina(const QVector<Pagina>& pagine, const Contesto& contesto);

// "Estrazione 63/2026": how the rows of a page's draw start.
QString Nome(qint64 concorso, qint64 anno);

}  // namespace mConferma
