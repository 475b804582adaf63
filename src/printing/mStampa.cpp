#include "mStampa.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QLineEdit>
#include <QLocale>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardPaths>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <array>

#include "CampiCalibrazione.h"
#include "CartaNeiDialoghi.h"
#include "ImmaginiStampa.h"
#include "Log.h"
#include "Motivi.h"
#include "PrintSurface.h"
#include "SistemaSalvato.h"
#include "StampaInCorso.h"
#include "data/user/LetturaColonne.h"
#include "data/user/userDB.h"
#include "mFunz.h"

namespace mStampa {

namespace {

PrintBackend& Backend() {
  static PrintBackend backend;
  return backend;
}

std::unique_ptr<PrintSurface> OpenJob(const PrintJob& job) {
  const PrintBackend& b = Backend();
  return b ? b(job) : DialogBackend(job);
}

const QString kTitoloSchedine = QStringLiteral("Stampa schedine");
const QString kTitoloTest = QStringLiteral("Prova di stampa schedina");
const QString kTitoloProspetto = QStringLiteral("Stampa prospetto");

QString FileUtente() { return QDir::toNativeSeparators(userDB::Resolve().DatabaseFile); }

// How long a print's read on the window's thread waits for a lock another
// connection holds: with SQLite's sleeps running over under load and the rest
// of the click, the window waits under 100 ms.
constexpr int kAttesaLetturaMs = 70;

// The user database is held by another program (or by a save of this one):
// `cosa` ("Le impostazioni di stampa") cannot be read now, and nothing is
// printed.
void DiOccupato(const QString& title, const QString& cosa) {
  mFunz::ShowDialog(title, QStringLiteral("Nulla è stato stampato."),
                    cosa + QStringLiteral(" non si possono leggere ora dal file ") + FileUtente() +
                        QStringLiteral(" perché ") + userDB::MotivoOccupato() + QStringLiteral("."),
                    false);
}

// The summary's columns could not be read: `perche` why, `dettaglio` what
// the database said.
QString ColonneNonLette(const QString& perche, const QString& dettaglio) {
  return motivo::ConDettaglio(QStringLiteral("Le colonne del sistema non si possono leggere dal ") +
                                  userDB::NomeFile() + ": " + perche + QStringLiteral(". Nulla è stato stampato."),
                              dettaglio);
}

// Loads the stored calibration and checks that it can place the marks; on
// failure the user is told why and the result is false. A database held
// elsewhere is waited for only briefly.
bool CalibrazionePronta(const QString& title) {
  bool letta = false;
  {
    userDB::AttesaBreve attesa({}, kAttesaLetturaMs);
    letta = LoadSettings();
  }
  if (!letta) {
    if (userDB::Occupato()) {
      DiOccupato(title, QStringLiteral("Le impostazioni di stampa"));
      return false;
    }
    mFunz::ShowDialog(title, QStringLiteral("Impossibile leggere le impostazioni di stampa."),
                      QStringLiteral("Nulla è stato stampato."), false);
    return false;
  }
  if (const calibrazione::Campo* c = calibrazione::PrimoCampoNonValido(Impostazioni())) {
    mFunz::ShowDialog(title, QStringLiteral("Le impostazioni di stampa non sono valide."),
                      QStringLiteral("\"%1\" %2: correggerlo in Impostazioni di stampa.")
                          .arg(QString::fromUtf8(c->Didascalia), calibrazione::Rifiuto(*c, Impostazioni().*(c->Valore))),
                      false);
    return false;
  }
  return true;
}

// Tells once what the job printed on in place of what was chosen: its own
// paper rather than `scelto`, and, for slips and the test print, one page to
// a sheet at full size rather than `perFoglio` pages shrunk onto each sheet
// (chosen in the page setup or in the print dialog).
void AvvisaCartaDelLavoro(const PrintJob& job, const std::optional<cartastampa::Foglio>& scelto, int perFoglio) {
  if (job.tipo == PrintJob::Tipo::Prospetto) {
    if (!scelto) return;
    mFunz::ShowDialog(kTitoloProspetto, QStringLiteral("Il prospetto viene stampato su carta A4."),
                      QStringLiteral("Il formato scelto (%1) non è stato usato.").arg(cartastampa::NomeFoglio(*scelto)),
                      false);
    return;
  }
  const bool ridotte = perFoglio > 1;
  if (!scelto && !ridotte) return;
  const QSizeF mm = job.carta.size(QPageSize::Millimeter);
  const QLocale locale;
  const QString slip = locale.toString(mm.width()) + QStringLiteral(" x ") + locale.toString(mm.height()) +
                       QStringLiteral(" mm");
  const bool test = job.tipo == PrintJob::Tipo::TestDiStampa;
  QString message;
  if (scelto) {
    message = (test ? QStringLiteral("La prova di stampa viene stampata sul formato della schedina (%1)")
                    : QStringLiteral("Le schedine vengono stampate sul formato della schedina (%1)"))
                  .arg(slip);
    if (ridotte) message += test ? QStringLiteral(", a grandezza naturale") : QStringLiteral(", una per foglio");
    message += QStringLiteral(".");
  } else {
    message = test ? QStringLiteral("La prova di stampa viene stampata a grandezza naturale, da sola sul foglio.")
                   : QStringLiteral("Le schedine vengono stampate una per foglio, a grandezza naturale.");
  }
  const QString pagine = QStringLiteral("\"Pagine per foglio\" (%1)").arg(perFoglio);
  QString explanation;
  if (scelto && ridotte) {
    explanation = QStringLiteral("Il formato scelto (%1) e %2 non sono stati usati: i segni cadono nelle caselle solo "
                                 "sul formato della schedina, a grandezza naturale.")
                      .arg(cartastampa::NomeFoglio(*scelto), pagine);
  } else if (scelto) {
    explanation = QStringLiteral("Il formato scelto (%1) non è stato usato: i segni cadono nelle caselle solo "
                                 "sul formato della schedina.")
                      .arg(cartastampa::NomeFoglio(*scelto));
  } else {
    explanation = QStringLiteral("%1 non è stato usato: i segni cadono nelle caselle solo a grandezza naturale.")
                      .arg(pagine);
  }
  if (scelto) explanation += QStringLiteral(" Le misure della schedina si impostano in Impostazioni di stampa.");
  mFunz::ShowDialog(test ? kTitoloTest : kTitoloSchedine, message, explanation, false);
}

// The paper proposed for slips: the slip's own size.
QPageSize CartaSchedina(const Calibrazione& cal) {
  return QPageSize(QSizeF(cal.IM01_SCHED_LARGHEZZA, cal.IM01_SCHED_ALTEZZA), QPageSize::Millimeter,
                   QStringLiteral("Schedina"), QPageSize::ExactMatch);
}

struct Scale {
  double sx, sy;
};
Scale ScaleDi(const PrintSurface& g, const Calibrazione& cal) {
  return {g.Width() / cal.IM01_SCHED_LARGHEZZA * cal.IM01_ZOOMX, g.Height() / cal.IM01_SCHED_ALTEZZA * cal.IM01_ZOOMY};
}

// Top-left corner of the mark at position p, row r of panel k (all from 1).
QPointF Marcatore(const Scale& s, const Calibrazione& cal, qint64 k, qint64 p, qint64 r) {
  const double x = s.sx * cal.IM01_OFFSET_LEFT + s.sx * cal.IM01_COL_INI_X + s.sx * cal.IM01_MARC_INI_X +
                   s.sx * ((p - 1) * cal.IM01_MARC_DIST_X);
  const double y = s.sy * cal.IM01_OFFSET_TOP + s.sy * cal.IM01_COL_INI_Y + s.sy * ((k - 1) * cal.IM01_COL_DIST_Y) +
                   s.sy * cal.IM01_MARC_INI_Y + s.sy * ((r - 1) * cal.IM01_MARC_DIST_Y);
  return {x, y};
}

// A page of the job is drawn: false when the job is asked to stop before the next.
bool PaginaFatta(Compito::Controllo* c) {
  if (!c) return true;
  c->Avanza();
  return !c->Fermato();
}

// Above kPagineSenzaDomanda pages the player is asked first (in the queue of
// questions, without a nested event loop): `avanti` runs on yes, at once for
// fewer pages; `no` on any other answer. Neither runs when the question is
// never asked (the program ends).
void ConfermaPagine(const QString& title, qint64 pagine, const QString& quali, std::function<void()> avanti,
                    std::function<void()> no = {}) {
  if (pagine <= kPagineSenzaDomanda) {
    avanti();
    return;
  }
  mFunz::ShowQuestionYesNo(
      title, QStringLiteral("La stampa sarà di %1%2. Continuare?").arg(TestoPagine(pagine), quali),
      QStringLiteral("Le pagine vengono preparate mentre il programma resta utilizzabile; \"Ferma\", accanto alla "
                     "barra di avanzamento, interrompe la stampa."),
      QCoreApplication::instance(), [avanti = std::move(avanti), no = std::move(no)](bool si) {
        // The print dialogs that follow open from the event loop, not inside
        // the answer to this question.
        if (si) QTimer::singleShot(0, QCoreApplication::instance(), avanti);
        else if (no) no();
      });
}

// The PDF file offered in the print dialog: the job's name in the documents
// folder (the home folder when there is none).
QString FileProposto(const PrintJob& job) {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  const QString folder = !documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath();
  return QDir(folder).filePath(job.nomeFile);
}

// ---- summary ----------------------------------------------------------------------

constexpr qint64 kCella = 16;
constexpr qint64 kBoxLarghezza = 96;
constexpr qint64 kPassoRiga = 20;
constexpr qint64 kPassoColonna = 112;
constexpr qint64 kMargineSinistro = 10;

QString Testo(const QVariantMap& rec, const char* key) {
  return rec.value(QString::fromLatin1(key)).toString().trimmed();
}

bool Acceso(const QVariantMap& rec, const char* key) {
  bool ok = false;
  const qint64 v = rec.value(QString::fromLatin1(key)).toLongLong(&ok);
  return ok && v == 1;
}

QString DataTesto(const QVariant& v) {
  QDate d;
  if (v.typeId() == QMetaType::QDate) d = v.toDate();
  else if (v.typeId() == QMetaType::QDateTime) d = v.toDateTime().date();
  else if (auto dt = mFunz::ToDate(v.toString())) d = dt->date();
  else d = QDate::fromString(v.toString().trimmed().left(10), Qt::ISODate);
  return d.isValid() ? mFunz::LongEuropeanDate(d, QStringLiteral("/")) : QString();
}

struct Condizione {
  const char* interruttore;
  QString testo;
  bool rigaIntera;
};

// The line of every condition of the saved record, in column order: its
// caption, then a user group's numbers in brackets, the splits that are on
// ("Pari/Disp.: 24,33") and the values joined by " - ", as stored.
std::vector<Condizione> Condizioni(const QVariantMap& rec) {
  std::vector<Condizione> out;
  for (const salvataggio::CondizioneSalvata& c : salvataggio::CondizioniSalvate()) {
    QString testo = QString::fromUtf8(c.didascalia);
    QStringList valori;
    bool rigaIntera = false;
    bool ripartizioni = false;
    for (const salvataggio::ColonnaCondizione& col : c.valori) {
      if (col.numeri) {
        testo += "[" + Testo(rec, col.nome) + "]: ";
        rigaIntera = true;
      } else if (col.flag) {
        ripartizioni = true;
        if (Acceso(rec, col.nome)) testo += QString::fromLatin1(col.nome).section(u'_', -1) + ",";
      } else {
        valori << Testo(rec, col.nome);
      }
    }
    if (ripartizioni) testo.chop(1);
    out.push_back({c.interruttore.nome, testo + valori.join(QStringLiteral(" - ")), rigaIntera});
  }
  return out;
}

// One box of the summary: the six numbers of a column, its bottom-left corner
// at (x0, y).
void DisegnaBox(PrintSurface& g, qint64 x0, qint64 y, const ClsColonna& col) {
  g.DrawRect(x0, y - kCella, kBoxLarghezza, kCella);
  for (qint64 i = 1; i <= 5; ++i) g.DrawLine(x0 + kCella * i, y - 1, x0 + kCella * i, y - kCella);
  g.SetTextSize(9);
  const std::array<qint64, 6> nums{col.Num1, col.Num2, col.Num3, col.Num4, col.Num5, col.Num6};
  for (size_t j = 0; j < nums.size(); ++j) {
    const QString s = QString::number(nums[j]);
    const double w = g.TextWidth(s);
    const double h = g.TextHeight(s, 100);
    const double cellX = x0 + kCella * static_cast<qint64>(j);
    g.DrawText(s, cellX + (kCella - w) / 2.0, (y - 2) - (kCella - h) / 2.0);
  }
}

}  // namespace

namespace {

// The summary's check that its system has a column, on a worker: one at a
// time, as a print.
std::unique_ptr<Compito>& ControlloProspetto() {
  static std::unique_ptr<Compito> controllo;
  return controllo;
}

}  // namespace

bool ProspettoInPreparazione() { return ControlloProspetto() != nullptr; }

bool StampaGiaInCorso(const QString& title) {
  if (!InCorso() && !ProspettoInPreparazione()) return false;
  mFunz::ShowDialog(title, QStringLiteral("Stampa in corso"),
                    QStringLiteral("Un'altra stampa è in corso: attendi che finisca o fermala con \"Ferma\" nella "
                                   "pagina Sistemi salvati."),
                    false);
  return true;
}

// ---- job inputs --------------------------------------------------------------

ColonneCondivise& VirtualRidotte() {
  static ColonneCondivise columns;
  return columns;
}

QString& VirtualNomeSistema() {
  static QString name;
  return name;
}

QWidget*& wVirtualPrint() {
  static QWidget* owner = nullptr;
  return owner;
}

// ---- calibration ---------------------------------------------------------------

Calibrazione& Impostazioni() {
  static Calibrazione cal;
  return cal;
}

bool LoadSettings() {
  const auto p = userDB::GetClass_IM01();
  if (!p) {
    Log::Write(QStringLiteral("mStampa.LoadSettings - calibrazione non letta"));
    return false;
  }
  Impostazioni() = *p;
  return true;
}

qint64 GetPosXX(qint64 n) { return (n >= 1 && n <= 90) ? ((n - 1) % 15) + 1 : 0; }
qint64 GetPosYY(qint64 n) { return (n >= 1 && n <= 90) ? ((n - 1) / 15) + 1 : 0; }

// ---- drawings -------------------------------------------------------------------

bool DisegnaSchedine(PrintSurface& g, const Calibrazione& cal, const ColonneCondivise& columns, qint64 first,
                     bool all, Compito::Controllo* c) {
  const qint64 count = static_cast<qint64>(columns.size());
  if (first < 1 || first > count) return true;
  g.SetColor(Qt::black);
  qint64 s = first;
  for (;;) {
    const Scale sc = ScaleDi(g, cal);
    for (qint64 k = 1; k <= 5; ++k) {
      const qint64 index = s + k - 2;
      if (index >= count) break;
      const ClsColonna col = columns[static_cast<size_t>(index)];
      for (qint64 n : {col.Num1, col.Num2, col.Num3, col.Num4, col.Num5, col.Num6}) {
        const qint64 p = GetPosXX(n);
        const qint64 r = GetPosYY(n);
        if (p == 0 || r == 0) continue;  // not a number of the slip
        const QPointF at = Marcatore(sc, cal, k, p, r);
        g.FillOval(at.x(), at.y(), sc.sx * cal.IM01_MARC_LARGHEZZA, sc.sy * cal.IM01_MARC_ALTEZZA);
      }
    }
    const bool avanti = PaginaFatta(c);
    if (!(all && s + 4 < count)) break;
    if (!avanti) return false;
    g.NextPage();
    s += 5;
  }
  return true;
}

bool DisegnaSchedine(PrintSurface& g, const Calibrazione& cal, const std::vector<ClsColonna>& columns, qint64 first,
                     bool all, Compito::Controllo* c) {
  return DisegnaSchedine(g, cal, ColonneCondivise(ColonneCompatte::Condividi(columns)), first, all, c);
}

void DisegnaTestDiStampa(PrintSurface& g, const Calibrazione& cal) {
  const Scale sc = ScaleDi(g, cal);
  g.SetColor(Qt::black);
  g.SetTextSize(10);
  g.DrawText(QStringLiteral("Test di stampa"), sc.sx * (cal.IM01_OFFSET_LEFT + 15), sc.sy * (cal.IM01_OFFSET_TOP + 26));
  for (qint64 k = 1; k <= 5; ++k) {
    const double top = sc.sy * (cal.IM01_OFFSET_TOP + cal.IM01_COL_INI_Y + (k - 1) * cal.IM01_COL_DIST_Y);
    g.DrawText("C" + QString::number(k), sc.sx * (cal.IM01_OFFSET_LEFT + 2), top + sc.sy * 5);
    g.DrawRect(sc.sx * (cal.IM01_OFFSET_LEFT + cal.IM01_COL_INI_X), top, sc.sx * cal.IM01_COL_LARGHEZZA,
               sc.sy * cal.IM01_COL_ALTEZZA);
    for (qint64 r = 1; r <= 6; ++r) {
      for (qint64 p = 1; p <= 15; ++p) {
        const double x = sc.sx * (cal.IM01_OFFSET_LEFT + cal.IM01_COL_INI_X + cal.IM01_MARC_INI_X +
                                  (p - 1) * cal.IM01_MARC_DIST_X);
        const double y = top + sc.sy * (cal.IM01_MARC_INI_Y + (r - 1) * cal.IM01_MARC_DIST_Y);
        g.FillOval(x, y, sc.sx * cal.IM01_MARC_LARGHEZZA, sc.sy * cal.IM01_MARC_ALTEZZA);
      }
    }
  }
}

qint64 StampaProspettoSuA4_Testata(PrintSurface& g, const QVariantMap& rec, const QColor& colour, qint64 page) {
  const qint64 W = g.Width();
  const qint64 H = g.Height();
  const QColor white(0xFF, 0xFF, 0xFF);
  const QColor black(0x00, 0x00, 0x00);

  g.SetColor(colour);
  g.DrawRect(0, 0, W, H);
  const QImage& logo = immagini::ImgQuintora();
  const QSizeF logoSize = PrintSurface::PictureSize(logo);
  // The band carries the white date and page lines: it reaches below the
  // page line's lowest letters even when the logo is shorter than that.
  g.SetTextSize(12);
  g.FillRect(0, 0, W, std::max(logoSize.height() + 4, 36 + g.TextDescent() + 2));
  g.DrawPicture(logo, W - logoSize.width() - 4, 2);

  auto right = [&g, W](const QString& s, double baseline) { g.DrawText(s, W - 10 - g.TextWidth(s), baseline); };
  g.SetColor(white);
  g.DrawText("Data: " + DataTesto(rec.value(QStringLiteral("SS01_DATA"))), 10, 17);
  g.DrawText("Pagina: " + QString::number(page), 10, 36);
  g.SetColor(black);
  g.DrawText("Nome sistema: " + Testo(rec, "SS01_NOME"), 10, 60);
  right("Totale colonne: " + Testo(rec, "SS01_TOT_COLONNE"), 60);
  g.DrawText("Totale Numeri: " + Testo(rec, "SS01_TOT_NUMERI"), 10, 80);
  right("Garanzia del: " + Testo(rec, "SS01_GARANZIA_DEL") + " con " + Testo(rec, "SS01_GARANZIA_CON") +
            " numeri esatti.",
        80);
  g.DrawText(QStringLiteral("Numeri scelti: "), 10, 105);

  // Chosen numbers, one 20 x 20 box each, in rows that wrap at the right edge.
  const QStringList scelti = Testo(rec, "SS01_NUMERI").split(',');
  qint64 x = 90;
  qint64 y = 110;
  for (qsizetype i = 0; i < scelti.size(); ++i) {
    const QString& s = scelti[i];
    g.DrawRect(x, y - 20, 20, 20);
    const double w = g.TextWidth(s);
    const double h = g.TextHeight(s, 100);
    g.DrawText(s, x + (20 - w) / 2.0, (y - 3) - (20 - h) / 2.0);
    x += 20;
    if (i + 1 < scelti.size() && x + 20 >= W) {
      x = 90;
      y += 24;
    }
  }

  y += 5;
  g.DrawLine(10, y, W - 10, y);
  y += 15;
  x = 10;

  bool anyCondition = false;
  for (const Condizione& c : Condizioni(rec)) {
    if (!Acceso(rec, c.interruttore)) continue;
    anyCondition = true;
    if (!c.rigaIntera) {
      g.DrawText(c.testo, x, y);
      x += 180;
      if (x > W - 180) {
        x = 10;
        y += 15;
      }
    } else {
      if (x != 10) y += 15;
      g.DrawText(c.testo, 10, y);
      y += 15;
      x = 10;
    }
  }
  if (anyCondition) {
    y += (x == 10) ? -10 : 5;
    g.DrawLine(10, y, W - 10, y);
    y += 15;
  }
  return y + 5;
}

qint64 InizioCorpoProspetto(PrintSurface& g, const QVariantMap& record) {
  MeasureSurface m(g);
  return StampaProspettoSuA4_Testata(m, record, Qt::black, 1);
}

bool ProspettoCiSta(PrintSurface& g, qint64 bodyTop) {
  return bodyTop < g.Height() && kMargineSinistro < g.Width() - kBoxLarghezza;
}

qint64 PagineSchedine(qint64 colonne, qint64 first, bool all) {
  if (first < 1 || first > colonne) return 0;
  return all ? (colonne - first) / 5 + 1 : 1;
}

qint64 PagineProspetto(const PrintSurface& g, qint64 bodyTop, qint64 colonne) {
  // As DisegnaProspetto lays them out: the first box of a column of boxes
  // always, the next ones while their bottom edge is above the printable
  // height; the first column of a page always, the next ones while they
  // start left of the width less a box.
  auto almenoUno = [](qint64 spazio, qint64 passo) {
    return spazio > 0 ? std::max<qint64>(1, (spazio + passo - 1) / passo) : 1;
  };
  const qint64 righe = almenoUno(g.Height() - bodyTop, kPassoRiga);
  const qint64 colonneDiBox = almenoUno(g.Width() - kBoxLarghezza - kMargineSinistro, kPassoColonna);
  const qint64 perPagina = righe * colonneDiBox;
  return colonne <= 0 ? 1 : (colonne + perPagina - 1) / perPagina;
}

bool DisegnaProspetto(PrintSurface& g, const QVariantMap& record, const QColor& colour,
                      const ColonneCondivise& columns, Compito::Controllo* c) {
  qint64 page = 1;
  const qint64 y0 = StampaProspettoSuA4_Testata(g, record, colour, page);
  const qint64 W = g.Width();
  const qint64 H = g.Height();
  qint64 x0 = kMargineSinistro;
  qint64 y = y0;
  const size_t n = columns.size();
  for (size_t i = 0; i < n; ++i) {
    // A box goes on only where its bottom edge stays above the printable
    // height: else the next column of boxes, and past the last one a new page.
    if (i > 0 && y >= H) {
      x0 += kPassoColonna;
      y = y0;
      if (x0 >= W - kBoxLarghezza) {
        if (!PaginaFatta(c)) return false;
        ++page;
        g.NextPage();
        y = StampaProspettoSuA4_Testata(g, record, colour, page);
        x0 = kMargineSinistro;
      }
    }
    DisegnaBox(g, x0, y, columns[i]);
    y += kPassoRiga;
  }
  PaginaFatta(c);
  return true;
}

bool DisegnaProspetto(PrintSurface& g, const QVariantMap& record, const QColor& colour,
                      const std::vector<ClsColonna>& columns, Compito::Controllo* c) {
  return DisegnaProspetto(g, record, colour, ColonneCondivise(ColonneCompatte::Condividi(columns)), c);
}

// ---- print jobs -----------------------------------------------------------------

namespace {
// The slips' job once its pages are confirmed: the dialogs, then the job.
void StampaSchedineConfermate(const ColonneCondivise& columns, qint64 pagine, qint64 first, bool all,
                              const std::function<void()>& avviata);
}  // namespace

void StampaSchedine(qint64 first, bool all, std::function<void()> avviata) {
  if (StampaGiaInCorso(kTitoloSchedine)) return;
  // The job keeps the block it starts with.
  const ColonneCondivise columns = VirtualRidotte();
  const qint64 pagine = PagineSchedine(static_cast<qint64>(columns.size()), first, all);
  if (pagine == 0) {
    mFunz::ShowDialog(kTitoloSchedine, QStringLiteral("Non ci sono colonne da stampare."),
                      QStringLiteral("Caricare un sistema con almeno una colonna."), false);
    return;
  }
  if (!CalibrazionePronta(kTitoloSchedine)) return;
  // The pages are known already: a large job is asked about before the dialogs.
  ConfermaPagine(kTitoloSchedine, pagine, QStringLiteral(" (una schedina per pagina)"),
                 [columns, pagine, first, all, avviata = std::move(avviata)] {
                   StampaSchedineConfermate(columns, pagine, first, all, avviata);
                 });
}

namespace {

void StampaSchedineConfermate(const ColonneCondivise& columns, qint64 pagine, qint64 first, bool all,
                              const std::function<void()>& avviata) {
  // Another print begun while the question was open goes first.
  if (StampaGiaInCorso(kTitoloSchedine)) return;
  const Calibrazione cal = Impostazioni();
  PrintJob job;
  job.tipo = PrintJob::Tipo::Schedine;
  const QString nome = VirtualNomeSistema().trimmed();
  job.titolo = QStringLiteral("Quintora - Schedine") + (nome.isEmpty() ? QString() : QStringLiteral(" - ") + nome);
  job.nomeFile = mFunz::NomeFileSicuro(QStringLiteral("Schedine - ") + nome, QStringLiteral("pdf"));
  job.proprietarioImpostaPagina = wVirtualPrint();
  job.proprietarioStampa = wVirtualPrint();
  job.paginaIntera = true;
  job.carta = CartaSchedina(cal);
  std::unique_ptr<PrintSurface> g = OpenJob(job);
  if (!g) return;
  auto* stampa = new StampaInCorso(kTitoloSchedine, std::move(g));
  stampa->AvviaStampa(pagine, [cal, columns, first, all](PrintSurface& s, Compito::Controllo& c) {
    return DisegnaSchedine(s, cal, columns, first, all, &c);
  });
  if (avviata) avviata();
}

}  // namespace

void AvviaTestDiStampa() {
  if (StampaGiaInCorso(kTitoloTest)) return;
  if (!CalibrazionePronta(kTitoloTest)) return;
  const Calibrazione cal = Impostazioni();
  PrintJob job;
  job.tipo = PrintJob::Tipo::TestDiStampa;
  job.titolo = QStringLiteral("Quintora - Test di stampa");
  job.nomeFile = QStringLiteral("Prova di stampa.pdf");
  job.proprietarioImpostaPagina = nullptr;
  job.proprietarioStampa = wVirtualPrint();
  job.paginaIntera = true;
  job.carta = CartaSchedina(cal);
  std::unique_ptr<PrintSurface> g = OpenJob(job);
  if (!g) return;
  DisegnaTestDiStampa(*g, cal);
  if (!g->Chiudi(true)) {
    Log::Write(QStringLiteral("mStampa - prova di stampa non riuscita: ") + g->Errore());
    mFunz::ShowDialog(kTitoloTest, QStringLiteral("Stampa non riuscita"),
                      NonRiuscita(g->File(), g->Errore(), CEraGia(g->File())), false);
  }
}

namespace {

// How long the summary's check waits on its worker for a lock another
// connection holds (a save being committed) before it tells that the file is
// held.
constexpr int kAttesaControlloMs = 500;

// The summary once its check has answered: the dialogs, then the columns
// read on a worker and the job.
void ProspettoControllato(const QVariantMap& record, const QColor& colour, const userDB::ColonneLette& prima,
                          const std::function<void()>& avviata);

}  // namespace

void StampaProspettoSuA4(const QVariantMap& record, const QColor& colour, std::function<void()> avviata) {
  if (StampaGiaInCorso(kTitoloProspetto)) return;
  bool ok = false;
  const qint64 id = record.value(QStringLiteral("SS01_ID")).toLongLong(&ok);
  if (!ok) {
    mFunz::ShowDialog(kTitoloProspetto, QStringLiteral("Il sistema non ha colonne da stampare."),
                      QStringLiteral("Nulla è stato stampato."), false);
    return;
  }
  // Whether the system has a column, found out before the dialogs: on a
  // worker, since in a file without the index of the columns by system even
  // that reads every column. The columns themselves are read on a worker
  // after the dialogs.
  const DbSQLite& db = userDB::Resolve();
  if (!db.IsConnected()) {
    ProspettoControllato(record, colour, userDB::NonAperte(), avviata);
    return;
  }
  static const bool allaFine = [] {
    // The program's end stops a check going on.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [] { ControlloProspetto().reset(); });
    return true;
  }();
  (void)allaFine;
  ControlloProspetto() = Compito::Avvia<userDB::ColonneLette>(
      QCoreApplication::instance(),
      [file = db.DatabaseFile, id](Compito::Controllo& c) {
        return userDB::LeggiColonneDalFile(file, id, 1, kAttesaControlloMs, nullptr, c.Bandiera(), 1);
      },
      [record, colour, avviata = std::move(avviata)](userDB::ColonneLette prima) {
        ControlloProspetto().reset();
        ProspettoControllato(record, colour, prima, avviata);
      });
}

namespace {

void ProspettoControllato(const QVariantMap& record, const QColor& colour, const userDB::ColonneLette& prima,
                          const std::function<void()>& avviata) {
  auto senzaColonne = [] {
    mFunz::ShowDialog(kTitoloProspetto, QStringLiteral("Il sistema non ha colonne da stampare."),
                      QStringLiteral("Nulla è stato stampato."), false);
  };
  if (prima.stato == userDB::ColonneLette::Fermata) return;
  if (prima.stato == userDB::ColonneLette::Errore && prima.occupato) {
    DiOccupato(kTitoloProspetto, QStringLiteral("Le colonne del sistema"));
    return;
  }
  if (prima.stato == userDB::ColonneLette::Errore) {
    mFunz::ShowDialog(kTitoloProspetto, QStringLiteral("Colonne non lette"),
                      ColonneNonLette(prima.motivo, prima.dettaglio), false);
    return;
  }
  if (prima.stato == userDB::ColonneLette::Lette && (!prima.colonne || prima.colonne->Count() == 0)) {
    senzaColonne();
    return;
  }
  const qint64 id = record.value(QStringLiteral("SS01_ID")).toLongLong();
  PrintJob job;
  job.tipo = PrintJob::Tipo::Prospetto;
  const QString nome = Testo(record, "SS01_NOME");
  job.titolo = "Quintora - " + nome;
  job.nomeFile = mFunz::NomeFileSicuro(QStringLiteral("Prospetto - ") + nome, QStringLiteral("pdf"));
  job.proprietarioImpostaPagina = wVirtualPrint();
  job.proprietarioStampa = wVirtualPrint();
  job.paginaIntera = false;
  job.carta = QPageSize(QPageSize::A4);
  std::unique_ptr<PrintSurface> g = OpenJob(job);
  if (!g) return;
  const qint64 bodyTop = InizioCorpoProspetto(*g, record);
  if (!ProspettoCiSta(*g, bodyTop)) {
    mFunz::ShowDialog(kTitoloProspetto, QStringLiteral("La pagina scelta è troppo piccola per il prospetto."),
                      QStringLiteral("Scegliere un formato più grande o margini più stretti. Nulla è stato stampato."),
                      false);
    return;
  }
  // The logo is made here, once, not on the worker.
  immagini::ImgQuintora();
  const qint64 previste = record.value(QStringLiteral("SS01_TOT_COLONNE")).toLongLong();
  auto* stampa = new StampaInCorso(kTitoloProspetto, std::move(g));
  stampa->AvviaLettura(
      userDB::Resolve().DatabaseFile, id, previste,
      [stampa, record, colour, bodyTop, senzaColonne](const userDB::ColonneLette& lette) {
        switch (lette.stato) {
          case userDB::ColonneLette::Fermata:
          case userDB::ColonneLette::Troppe:
            stampa->Termina(QStringLiteral("Stampa fermata"),
                            QStringLiteral("La stampa è stata fermata mentre le colonne venivano lette: nulla è "
                                           "stato stampato."));
            return;
          case userDB::ColonneLette::Errore:
            if (lette.occupato) {
              stampa->Termina();
              DiOccupato(kTitoloProspetto, QStringLiteral("Le colonne del sistema"));
              return;
            }
            stampa->Termina(QStringLiteral("Colonne non lette"), ColonneNonLette(lette.motivo, lette.dettaglio));
            return;
          case userDB::ColonneLette::Lette:
            break;
        }
        const ColonneCondivise columns(lette.colonne);
        if (columns.empty()) {
          stampa->Termina();
          senzaColonne();
          return;
        }
        const qint64 pagine = PagineProspetto(*stampa->Superficie(), bodyTop, static_cast<qint64>(columns.size()));
        ConfermaPagine(
            kTitoloProspetto, pagine, QStringLiteral(" A4"),
            [stampa, pagine, record, colour, columns] {
              stampa->AvviaStampa(pagine, [record, colour, columns](PrintSurface& s, Compito::Controllo& c) {
                return DisegnaProspetto(s, record, colour, columns, &c);
              });
            },
            [stampa] { stampa->Termina(); });
      });
  if (avviata) avviata();
}

}  // namespace

// ---- backend --------------------------------------------------------------------

PrintBackend SetPrintBackend(PrintBackend backend) {
  PrintBackend previous = std::move(Backend());
  Backend() = std::move(backend);
  return previous;
}

std::unique_ptr<PrintSurface> DialogBackend(const PrintJob& job) {
  using cartastampa::Foglio;
  auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
  printer->setDocName(job.titolo);
  // The sheet the job is laid out for: the slip's own paper, upright and
  // without margins, drawn from its corner; or the summary's paper with the
  // printer's margins.
  QPageLayout voluto = printer->pageLayout();
  if (job.paginaIntera) {
    voluto = QPageLayout(job.carta, job.orientamento, QMarginsF(), QPageLayout::Millimeter);
  } else {
    voluto.setOrientation(job.orientamento);
    voluto.setPageSize(job.carta, voluto.minimumMargins());
  }
  printer->setPageLayout(voluto);
  printer->setFullPage(job.paginaIntera);

  // What the user chose on purpose: a paper other than the job's in a dialog
  // that was showing the job's paper.
  std::optional<Foglio> altraCarta;
  auto diverso = [&job](const Foglio& f) {
    return !cartastampa::StessaCarta(f.carta, job.carta) ||
           (job.paginaIntera && f.orientamento != job.orientamento);
  };

  std::unique_ptr<QPageSetupDialog> setup;
  {
    const cartastampa::SilenziaAvvisoPdf quiet;
    setup = std::make_unique<QPageSetupDialog>(printer.get(), job.proprietarioImpostaPagina);
  }
  const bool proposta = cartastampa::ProponiCarta(setup.get(), job.carta);
  if (setup->exec() != QDialog::Accepted) return nullptr;
  // The pages on a sheet chosen here: the print dialog writes its own over
  // them, so they are read now.
  const int perFoglioImpostato = cartastampa::PagineSuFoglio(*printer);
  const QPageLayout impostata = printer->pageLayout();
  const Foglio scelto{impostata.pageSize(), impostata.orientation()};
  if (proposta && diverso(scelto)) altraCarta = scelto;

  QPrintDialog print(printer.get(), job.proprietarioStampa);
  print.setWindowTitle(job.titolo);
  // A PDF file named after the job, in a folder that is there: Qt would make
  // its name from the document name, whose "/" or ":" no file name can hold.
  if (!job.nomeFile.isEmpty())
    if (auto* file = print.findChild<QLineEdit*>(QStringLiteral("filename"))) file->setText(FileProposto(job));
  const cartastampa::ProprietaStampante proprieta(&print, job.carta);
  if (print.exec() != QDialog::Accepted) return nullptr;

  // On OK the print dialog writes the paper of its printer properties into
  // the printer: the printer's default paper, or the first one it lists, when
  // the user never opened them. That paper counts only when the user
  // confirmed it there.
  QPageLayout finale = impostata;
  if (const std::optional<Foglio> confermato = proprieta.FoglioConfermato()) {
    finale = printer->pageLayout();
    if (diverso(*confermato)) altraCarta = confermato;
  }
  // The job's paper in any case: slips and the test print are laid out in
  // millimetres of the slip, the summary on A4.
  if (job.paginaIntera) {
    finale = voluto;
  } else {
    finale.setPageSize(job.carta, finale.minimumMargins());
  }
  printer->setPageLayout(finale);
  printer->setFullPage(job.paginaIntera);
  if (!cartastampa::StessaCarta(printer->pageLayout().pageSize(), job.carta))
    Log::Write(QStringLiteral("mStampa.DialogBackend - la stampante non accetta il formato ") +
               cartastampa::NomeFoglio({job.carta, job.orientamento}));
  // Several pages on a sheet would shrink the slip under its boxes: slips
  // and the test print go one to a sheet, at full size.
  int perFoglio = 1;
  if (job.paginaIntera) {
    perFoglio = cartastampa::PagineSuFoglio(*printer);
    if (perFoglio <= 1) perFoglio = perFoglioImpostato;
    cartastampa::UnaPaginaPerFoglio(*printer);
  }
  AvvisaCartaDelLavoro(job, altraCarta, perFoglio);
  // A PDF is put in the chosen file's place only whole.
  return PainterSurface::ForPrinter(std::move(printer));
}

}  // namespace mStampa
