#include "mStampa.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QStringList>
#include <algorithm>
#include <array>

#include "CampiCalibrazione.h"
#include "CartaNeiDialoghi.h"
#include "ImmaginiStampa.h"
#include "Log.h"
#include "PrintSurface.h"
#include "SistemaSalvato.h"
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

// Loads the stored calibration and checks that it can place the marks; on
// failure the user is told why and the result is false.
bool CalibrazionePronta(const QString& title) {
  if (!LoadSettings()) {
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
// a sheet at full size rather than `perFoglio` pages shrunk onto each sheet.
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

// ---- job inputs --------------------------------------------------------------

std::vector<ClsColonna>& VirtualRidotte() {
  static std::vector<ClsColonna> columns;
  return columns;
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

void DisegnaSchedine(PrintSurface& g, const Calibrazione& cal, const std::vector<ClsColonna>& columns, qint64 first,
                     bool all) {
  const qint64 count = static_cast<qint64>(columns.size());
  if (first < 1 || first > count) return;
  g.SetColor(Qt::black);
  qint64 s = first;
  for (;;) {
    const Scale sc = ScaleDi(g, cal);
    for (qint64 k = 1; k <= 5; ++k) {
      const qint64 index = s + k - 2;
      if (index >= count) break;
      const ClsColonna& col = columns[static_cast<size_t>(index)];
      for (qint64 n : {col.Num1, col.Num2, col.Num3, col.Num4, col.Num5, col.Num6}) {
        const qint64 p = GetPosXX(n);
        const qint64 r = GetPosYY(n);
        if (p == 0 || r == 0) continue;  // not a number of the slip
        const QPointF at = Marcatore(sc, cal, k, p, r);
        g.FillOval(at.x(), at.y(), sc.sx * cal.IM01_MARC_LARGHEZZA, sc.sy * cal.IM01_MARC_ALTEZZA);
      }
    }
    if (!(all && s + 4 < count)) break;
    g.NextPage();
    s += 5;
  }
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

void DisegnaProspetto(PrintSurface& g, const QVariantMap& record, const QColor& colour,
                      const std::vector<ClsColonna>& columns) {
  qint64 page = 1;
  const qint64 y0 = StampaProspettoSuA4_Testata(g, record, colour, page);
  const qint64 W = g.Width();
  const qint64 H = g.Height();
  qint64 x0 = kMargineSinistro;
  qint64 y = y0;
  bool first = true;
  for (const ClsColonna& col : columns) {
    // A box goes on only where its bottom edge stays above the printable
    // height: else the next column of boxes, and past the last one a new page.
    if (!first && y >= H) {
      x0 += kPassoColonna;
      y = y0;
      if (x0 >= W - kBoxLarghezza) {
        ++page;
        g.NextPage();
        y = StampaProspettoSuA4_Testata(g, record, colour, page);
        x0 = kMargineSinistro;
      }
    }
    first = false;
    DisegnaBox(g, x0, y, col);
    y += kPassoRiga;
  }
}

// ---- print jobs -----------------------------------------------------------------

void StampaSchedine(qint64 first, bool all) {
  const std::vector<ClsColonna>& columns = VirtualRidotte();
  if (first < 1 || first > static_cast<qint64>(columns.size())) {
    mFunz::ShowDialog(kTitoloSchedine, QStringLiteral("Non ci sono colonne da stampare."),
                      QStringLiteral("Caricare un sistema con almeno una colonna."), false);
    return;
  }
  if (!CalibrazionePronta(kTitoloSchedine)) return;
  const Calibrazione cal = Impostazioni();
  PrintJob job;
  job.tipo = PrintJob::Tipo::Schedine;
  job.titolo = QStringLiteral("Quintora - Schedine");
  job.proprietarioImpostaPagina = wVirtualPrint();
  job.proprietarioStampa = wVirtualPrint();
  job.paginaIntera = true;
  job.carta = CartaSchedina(cal);
  std::unique_ptr<PrintSurface> g = OpenJob(job);
  if (!g) return;
  DisegnaSchedine(*g, cal, columns, first, all);
}

void AvviaTestDiStampa() {
  if (!CalibrazionePronta(kTitoloTest)) return;
  const Calibrazione cal = Impostazioni();
  PrintJob job;
  job.tipo = PrintJob::Tipo::TestDiStampa;
  job.titolo = QStringLiteral("Quintora - Test di stampa");
  job.proprietarioImpostaPagina = nullptr;
  job.proprietarioStampa = wVirtualPrint();
  job.paginaIntera = true;
  job.carta = CartaSchedina(cal);
  std::unique_ptr<PrintSurface> g = OpenJob(job);
  if (!g) return;
  DisegnaTestDiStampa(*g, cal);
}

void StampaProspettoSuA4(const QVariantMap& record, const QColor& colour) {
  bool ok = false;
  const qint64 id = record.value(QStringLiteral("SS01_ID")).toLongLong(&ok);
  const std::vector<ClsColonna> columns = ok ? userDB::CaricaColonne(id) : std::vector<ClsColonna>{};
  if (columns.empty()) {
    mFunz::ShowDialog(kTitoloProspetto, QStringLiteral("Il sistema non ha colonne da stampare."),
                      QStringLiteral("Nulla è stato stampato."), false);
    return;
  }
  PrintJob job;
  job.tipo = PrintJob::Tipo::Prospetto;
  job.titolo = "Quintora - " + Testo(record, "SS01_NOME");
  job.proprietarioImpostaPagina = wVirtualPrint();
  job.proprietarioStampa = wVirtualPrint();
  job.paginaIntera = false;
  job.carta = QPageSize(QPageSize::A4);
  std::unique_ptr<PrintSurface> g = OpenJob(job);
  if (!g) return;
  if (!ProspettoCiSta(*g, InizioCorpoProspetto(*g, record))) {
    mFunz::ShowDialog(kTitoloProspetto, QStringLiteral("La pagina scelta è troppo piccola per il prospetto."),
                      QStringLiteral("Scegliere un formato più grande o margini più stretti. Nulla è stato stampato."),
                      false);
    return;
  }
  DisegnaProspetto(*g, record, colour, columns);
}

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
  const QPageLayout impostata = printer->pageLayout();
  const Foglio scelto{impostata.pageSize(), impostata.orientation()};
  if (proposta && diverso(scelto)) altraCarta = scelto;

  QPrintDialog print(printer.get(), job.proprietarioStampa);
  print.setWindowTitle(job.titolo);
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
    cartastampa::UnaPaginaPerFoglio(*printer);
  }
  AvvisaCartaDelLavoro(job, altraCarta, perFoglio);
  return std::make_unique<PainterSurface>(printer);
}

}  // namespace mStampa
