#include "contStorico.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "Compito.h"
#include "ControlPaint.h"
#include "CustButton.h"
#include "Log.h"
#include "SingleWindow.h"
#include "contRiepilogo.h"
#include "data/archive/mDB.h"
#include "mFunz.h"
#include "systems/contSistemiSalvati.h"
#include "ui/main/wMain.h"
#include "wSync.h"

namespace {

using A = AnchorLayout;

// Columns 1 to 26 of the draw grid, in order.
const char* const kDrawColumns[26] = {
    "ES01_NUM1",  "ES01_NUM2",  "ES01_NUM3",  "ES01_NUM4",  "ES01_NUM5",   "ES01_NUM6",   "ES01_NUMJ",
    "ES01_NUMSS", "ES04_01_15", "ES04_16_30", "ES04_31_45", "ES04_46_60",  "ES04_61_75",  "ES04_76_90",
    "ES04_01_30", "ES04_31_60", "ES04_61_90", "ES04_01_45", "ES04_46_90",  "ES04_PARI",   "ES04_DISPARI",
    "ES04_CONSECUTIVI", "ES04_SOMMA", "ES04_DIST_MIN", "ES04_DIST_MAX", "ES04_DIST_MED"};

const QStringList& DrawHeadings() {
  static const QStringList h = {"Data",  "N.1",   "N.2",   "N.3",   "N.4",   "N.5",   "N.6",
                                "Jolly", "S.Star", "1-15", "16-30", "31-45", "46-60", "61-75",
                                "76-90", "1-30",  "31-60", "61-90", "1-45",  "46-90", "Par.",
                                "Dis.",  QStringLiteral("\u2905"), QStringLiteral("\u2211"),
                                QStringLiteral("\u2193"), QStringLiteral("\u2191"), QStringLiteral("\u2194")};
  return h;
}

// The most draws the draw grid lists, the newest.
constexpr int kDrawGridRows = 5000;

// The page's design size and the draw grid's width at that size.
constexpr QSize kDesignSize(1260, 719);
constexpr int kDrawGridDesignWidth = 970;

constexpr const char* kDrawWidths = "80,30,30,30,30,30,30,35,45,*,*,*,*,*,*,*,*,*,*,*,35,35,40,35,40,40,40";

// Columns of the draw grid that have a divider along their left edge.
bool HasDrawDivider(qint64 column) {
  switch (column) {
    case 1: case 7: case 8: case 9: case 15: case 18: case 20: case 22: case 23: case 24:
      return true;
    default:
      return false;
  }
}

QColor Rgb(quint32 rgb) { return ctlpaint::Rgb(rgb); }

// Empties a grid and sets its widths, headings and centred columns.
template <class Grid>
void PrepareGrid(Grid* g, const QString& widths, const QStringList& headings) {
  g->DeleteAllRows();
  g->SetColumnWidths(widths);
  for (int c = 0; c < headings.size(); ++c) g->SetHeading(c, headings[c]);
  for (int c = 0; c < g->ColumnCount(); ++c) g->SetColumnAlignment(c, Qt::AlignHCenter);
}

// One grid step: the grid emptied and prepared, then one row per record of
// what the query gave, the first row selected. A query that gave nothing
// leaves the grid with its headings and no row. False in that case.
bool FillStep(VirtualListGrid* g, const QString& widths, const QStringList& headings, std::optional<RecordSet> rs,
              const std::function<QStringList(const RecordSet&)>& cells) {
  PrepareGrid(g, widths, headings);
  if (!rs || rs->RecordCount() == 0) return false;
  auto rows = std::make_shared<std::vector<QStringList>>();
  rows->reserve(static_cast<size_t>(rs->RecordCount()));
  for (rs->MoveFirst(); !rs->AfterLastRow(); rs->MoveNext()) rows->push_back(cells(*rs));
  g->SetRowSource(static_cast<qint64>(rows->size()), [rows](qint64 row, int column) {
    const QStringList& cells = (*rows)[static_cast<size_t>(row)];
    return column < cells.size() ? cells[column] : QString();
  });
  g->SetListIndex(0);
  return true;
}

// A whole number as the grids write it. The grids' values are small numbers
// seen thousands of times: those share one text each instead of each cell
// making its own.
QString IntText(const DatabaseField& f) {
  static const std::vector<QString> small = [] {
    std::vector<QString> t;
    t.reserve(1000);
    for (int v = 0; v < 1000; ++v) t.push_back(QString::number(v));
    return t;
  }();
  const qint64 v = f.IntegerValue();
  return v >= 0 && v < 1000 ? small[static_cast<size_t>(v)] : QString::number(v);
}

}  // namespace

contStorico::contStorico(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("contStorico"));
  setAutoFillBackground(false);  // the main window's colour shows through
  setFocusPolicy(Qt::NoFocus);
  resize(kDesignSize);
  CreateControls();
  BindPainting();
}

// A reading in the background still going is stopped and waited for (what it
// read is dropped with the page).
contStorico::~contStorico() = default;

void contStorico::CreateControls() {
  const QFont gridFont = ctlpaint::MakeFont(QStringLiteral("Open Sans"), 12, false, false);
  auto caption = [this](int index, const QString& text, int left, int top, int width, int anchors) {
    auto* l = new QLabel(text, this);
    l->setObjectName(QStringLiteral("lbl%1").arg(index));
    l->setFont(ctlpaint::MakeFont(QStringLiteral("Open Sans"), index == 0 ? 14 : 12, true, false));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, Rgb(0xFFFFFF));
    l->setPalette(p);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    l->setWordWrap(false);
    l->setTextInteractionFlags(Qt::NoTextInteraction);
    anchors_.Place(l, left, top, width, 20, anchors);
    lbl[static_cast<size_t>(index)] = l;
  };
  // The draws' grid keeps a record for each row; the others are short lists
  // of texts, each a lighter grid.
  auto place = [&](auto* g, const char* name, int left, int top, int width, int height, int anchors) {
    g->setObjectName(QString::fromLatin1(name));
    g->SetGridFont(gridFont);
    anchors_.Place(g, left, top, width, height, anchors);
    return g;
  };
  auto grid = [&](const char* name, int columns, int left, int top, int width, int height, int anchors) {
    return place(new VirtualListGrid(columns, this), name, left, top, width, height, anchors);
  };

  caption(0, "Ultime 3000 estrazioni", 5, 0, 250, A::L | A::T);
  grdEstrazioni = place(new ListGrid(27, this), "grdEstrazioni", 5, 25, kDrawGridDesignWidth, 300, A::L | A::T | A::R | A::B);
  grdRitardatari = grid("grdRitardatari", 3, 5, 350, 180, 364, A::L | A::B);
  caption(1, "Ritardatari", 5, 330, 180, A::L | A::B);
  caption(3, QStringLiteral("Più Frequenti"), 195, 330, 180, A::L | A::B);
  grdFrequenti = grid("grdFrequenti", 3, 195, 350, 180, 364, A::L | A::B);
  caption(6, "Gruppi da 15", 385, 330, 490, A::L | A::B);
  grdGruppi15 = grid("grdGruppi15", 7, 385, 350, 380, 294, A::L | A::R | A::B);
  caption(9, "Gruppi da 30", 775, 330, 200, A::R | A::B);
  grdGruppi30 = grid("grdGruppi30", 4, 775, 350, 200, 294, A::R | A::B);
  caption(12, "Gruppi da 45", 985, 330, 130, A::T | A::R);
  grdGruppi45 = grid("grdGruppi45", 3, 985, 350, 130, 294, A::T | A::R | A::B);
  caption(13, "Gruppi da 15 (totali)", 385, 647, 490, A::L | A::B);
  grdGruppi15Tot = grid("grdGruppi15Tot", 6, 385, 667, 380, 47, A::L | A::R | A::B);
  caption(14, "Gruppi da 30 (totali)", 775, 647, 200, A::R | A::B);
  grdGruppi30Tot = grid("grdGruppi30Tot", 3, 775, 667, 200, 47, A::R | A::B);
  caption(15, "Gruppi da 45 (totali)", 985, 647, 130, A::R | A::B);
  grdGruppi45Tot = grid("grdGruppi45Tot", 2, 985, 667, 130, 47, A::R | A::B);
  caption(17, "Media Somme", 1132, 330, 128, A::T | A::R);
  grdSomma = grid("grdSomma", 2, 1127, 350, 128, 95, A::T | A::R | A::B);
  caption(18, "Pari / Dispari", 1127, 445, 128, A::R | A::B);
  grdPariDispari = grid("grdPariDispari", 2, 1127, 465, 128, 75, A::R | A::B);
  grdDistanze = grid("grdDistanze", 2, 1127, 560, 128, 84, A::R | A::B);
  // Rows of 20 let its heading and its three rows fit the 84 points.
  grdDistanze->SetRowHeight(20);
  caption(19, "Media Distanze", 1127, 540, 128, A::R | A::B);

  cntRiep = new contRiepilogo(this);
  cntRiep->setObjectName(QStringLiteral("cntRiep"));
  anchors_.Place(cntRiep, 985, 25, 270, 300, A::T | A::R);
  cntRiep->SetBorderWith(1);
  cntRiep->SetColorBack(Rgb(0xFFFBEC));
  cntRiep->SetColorBorder(Rgb(0xFFEC9F));
  cntRiep->SetColorText(Rgb(0x191919));

  cmdAggiornaEstrazioni = new CustButton(this, "cmdAggiornaEstrazioni", QStringLiteral("Scarica estrazioni"));
  anchors_.Place(cmdAggiornaEstrazioni, 1127, 667, 128, 47, A::R | A::B);

  connect(grdEstrazioni, &ListGrid::Change, this, &contStorico::grdEstrazioni_Change);
  connect(cmdAggiornaEstrazioni, &CustButton::Action, this, &contStorico::cmdAggiornaEstrazioni_Action);
}

void contStorico::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  anchors_.Apply(event->size());
  FitBelowDesignSize(event->size());
}

// The anchors place the page from its design size up. Below it they would let
// the bottom block run into itself and into the prize box, and squeeze the
// group columns until their headings are cut, so there the page moves and
// shares out the space itself.
void contStorico::FitBelowDesignSize(QSize size) {
  const int dy = size.height() - kDesignSize.height();
  if (dy < 0) {
    // The draw grid and the prize box get shorter together, the box down to
    // its compact height; below that the long grids of the bottom block give
    // up the rest. The bottom block's top moves up by `lift`.
    const int top = std::max(contRiepilogo::kDesignHeight + dy, contRiepilogo::kCompactHeight);
    const int lift = top - contRiepilogo::kDesignHeight;
    for (QWidget* w : std::initializer_list<QWidget*>{grdEstrazioni, cntRiep})
      w->setGeometry(w->x(), w->y(), w->width(), top);
    // Anchored to the bottom, these moved up by dy: they go back down by
    // what the top block keeps, the grids keeping their bottom edges.
    for (QLabel* caption : {lbl[1], lbl[3], lbl[6], lbl[9]}) caption->move(caption->x(), caption->y() + lift - dy);
    for (VirtualListGrid* g : {grdRitardatari, grdFrequenti, grdGruppi15, grdGruppi30}) {
      const QRect r = g->geometry();
      g->setGeometry(r.adjusted(0, lift - dy, 0, 0));
    }
    // Anchored to the top, these stayed: they move up with the others.
    for (QLabel* caption : {lbl[12], lbl[17]}) caption->move(caption->x(), caption->y() + lift);
    grdGruppi45->setGeometry(grdGruppi45->geometry().adjusted(0, lift, 0, 0));

    // The summary grids, each under its caption, from the top of the block
    // down to the download command. When the column is short, the first two
    // give up the empty space below their rows (they hold three and two rows).
    const int x = grdSomma->x(), w = grdSomma->width();
    int y = lbl[17]->y() + 20;
    const int room = cmdAggiornaEstrazioni->y() - 3 - y;
    const int design[3] = {95, 75, grdDistanze->height()};
    const int spare[3] = {design[0] - grdSomma->RowHeight() * 4 - 2 * grdSomma->frameWidth(),
                          design[1] - grdPariDispari->RowHeight() * 3 - 2 * grdPariDispari->frameWidth(), 0};
    int shortBy = std::max(0, design[0] + design[1] + design[2] + 2 * 20 - room);
    const std::pair<QLabel*, VirtualListGrid*> column[3] = {{nullptr, grdSomma}, {lbl[18], grdPariDispari},
                                                     {lbl[19], grdDistanze}};
    for (int i = 0; i < 3; ++i) {
      if (QLabel* caption = column[i].first) {
        caption->move(caption->x(), y);
        y += 20;
      }
      const int give = std::min(shortBy, spare[i]);
      shortBy -= give;
      column[i].second->setGeometry(x, y, w, design[i] - give);
      y += design[i] - give;
    }
  }

  const int cut = kDesignSize.width() - size.width();
  if (cut > 0) {
    // The three group grids give up the width together, the widest first,
    // each down to columns just wide enough for their headings ("Uscite").
    const int column = QFontMetrics(grdGruppi15->GridFont()).horizontalAdvance(QStringLiteral("Uscite")) + 1;
    auto least = [column](const VirtualListGrid* g) {
      return g->ColumnCount() * column + 2 * g->frameWidth() + g->verticalScrollBar()->sizeHint().width();
    };
    // Widths the anchors left (only grdGruppi15 and its totals stretch).
    const int w15 = grdGruppi15->width() + cut, w30 = grdGruppi30->width(), w45 = grdGruppi45->width();
    int rest = cut;
    const int cut15 = std::clamp(w15 - least(grdGruppi15), 0, rest);
    rest -= cut15;
    const int cut30 = std::clamp(w30 - least(grdGruppi30), 0, rest);
    rest -= cut30;
    const int cut45 = std::clamp(w45 - least(grdGruppi45), 0, rest);
    rest -= cut45;
    auto place = [](QWidget* w, int moveBy, int width) { w->setGeometry(w->x() + moveBy, w->y(), width, w->height()); };
    for (QWidget* w : std::initializer_list<QWidget*>{grdGruppi15, grdGruppi15Tot, lbl[6], lbl[13]})
      place(w, 0, w15 - cut15 - rest);
    for (QWidget* w : std::initializer_list<QWidget*>{grdGruppi30, grdGruppi30Tot, lbl[9], lbl[14]})
      place(w, cut30 + cut45, w30 - cut30);
    for (QWidget* w : std::initializer_list<QWidget*>{grdGruppi45, grdGruppi45Tot, lbl[12], lbl[15]})
      place(w, cut45, w45 - cut45);
  }

  // The draw grid's group columns keep at least their design width; when
  // they no longer fit, the grid scrolls sideways.
  const QString widths = DrawColumnWidths();
  if (grdEstrazioni->ColumnWidths() != widths) grdEstrazioni->SetColumnWidths(widths);
  grdEstrazioni->setHorizontalScrollBarPolicy(widths == QLatin1String(kDrawWidths) ? Qt::ScrollBarAlwaysOff
                                                                                  : Qt::ScrollBarAsNeeded);
}

QString contStorico::DrawColumnWidths() const {
  const QString design = QString::fromLatin1(kDrawWidths);
  QStringList parts = design.split(u',');
  int fixed = 0, shared = 0;
  for (const QString& p : parts) {
    bool ok = false;
    const int w = p.toInt(&ok);
    if (ok) fixed += w;
    else ++shared;
  }
  const ListGrid* g = grdEstrazioni;
  // The room the shared columns get in a grid `width` wide, its vertical
  // scroll bar shown.
  auto share = [&](int width) {
    return (width - 2 * g->frameWidth() - g->verticalScrollBar()->sizeHint().width() - fixed) / shared;
  };
  const int least = share(kDrawGridDesignWidth);
  if (share(g->width()) >= least) return design;
  for (QString& p : parts)
    if (p.trimmed() == QLatin1String("*")) p = QString::number(least);
  return parts.join(u',');
}

// ---- Refresh ------------------------------------------------------------------

void contStorico::RefreshData() {
  lettura_.reset();  // what a refresh in the background is still reading is out of date
  Riempi(LeggiDatiPagina({}, std::exchange(drawGridRead_, std::nullopt), std::exchange(summariesRead_, std::nullopt)));
}

void contStorico::RefreshDataInBackground() {
  const QString file = mDB::DB && mDB::DB->IsConnected() ? mDB::DB->DatabaseFile : QString();
  if (file.isEmpty()) {
    RefreshData();
    return;
  }
  // A reading still going is out of date: stopped, it ends at once.
  lettura_ = Compito::Avvia<DatiPagina>(
      this,
      [file](Compito::Controllo& c) {
        // A wait for another program's lock ends with the page, or with a
        // later refresh.
        const std::unique_ptr<DbSQLite> db = mDB::ConnessioneDelLavoro(file, mDB::kAttesaLavoroMs, c.Bandiera());
        DatiPagina dati;
        if (db->IsConnected()) {
          dati = LeggiDatiPagina(*db);
        } else {
          dati.nonLetti = true;
          dati.occupato = mDB::Occupato(*db);
        }
        return dati;
      },
      [this](DatiPagina dati) {
        lettura_.reset();
        Riempi(std::move(dati));
      });
}

void contStorico::AttendiLetturaInBackground() {
  if (lettura_) lettura_->Attendi();
}

contStorico::DatiPagina contStorico::LeggiDatiPagina(DbRef ref, std::optional<DrawGridData> draws,
                                                     std::optional<SummariesData> riepiloghi) {
  DatiPagina d;
  d.draws = draws ? std::move(draws) : ReadDrawGrid(ref);
  if (!d.draws) {
    d.nonLetti = mDB::Resolve(ref).Error;
    d.occupato = mDB::Occupato(ref);
    return d;
  }
  d.ritardatari = mDB::GetRs_ST03_Ritardatari(999, ref);
  d.frequenti = mDB::GetRs_ST03_Frequenti(999, ref);
  d.riepiloghi = riepiloghi ? std::move(*riepiloghi) : ReadSummaries(ref, d.draws->draws.get());
  return d;
}

contStorico::SummariesData contStorico::ReadSummaries(DbRef ref, const RecordSet* draws) {
  SummariesData d;
  d.somme = mDB::GetRs_MediaSomme(ref);
  d.distanze = mDB::GetRs_Distanze(ref);
  if (draws && SummariesFromDraws(*draws, d)) return d;
  d.pariDispari = mDB::GetRs_PariDispari(ref);
  d.gruppi15 = mDB::GetRs_Gruppi15(ref);
  d.gruppi15Tot = mDB::GetRs_Gruppi15Tot(ref);
  d.gruppi30 = mDB::GetRs_Gruppi30(ref);
  d.gruppi30Tot = mDB::GetRs_Gruppi30Tot(ref);
  d.gruppi45 = mDB::GetRs_Gruppi45(ref);
  d.gruppi45Tot = mDB::GetRs_Gruppi45Tot(ref);
  return d;
}

bool contStorico::SummariesFromDraws(const RecordSet& draws, SummariesData& d) {
  const int n = draws.RecordCount();
  // Past the limit the grid holds only the newest draws.
  if (n == 0 || n >= kDrawGridRows) return false;
  // The group columns of each grid, as its query names them.
  static const std::array<QStringList, 3> kGroups = {
      QStringList{"ES04_01_15", "ES04_16_30", "ES04_31_45", "ES04_46_60", "ES04_61_75", "ES04_76_90"},
      QStringList{"ES04_01_30", "ES04_31_60", "ES04_61_90"}, QStringList{"ES04_01_45", "ES04_46_90"}};
  // Every value is read first: one that is not a stored integer (a draw
  // without statistics reads NULL), or a count past 255, leaves the work to
  // the queries. A draw's counts of a grid make one key, the first column
  // foremost, so that keys sort as the query sorts the spreads.
  std::array<std::vector<quint64>, 3> keys;
  std::array<std::vector<qint64>, 3> sums;
  for (size_t g = 0; g < kGroups.size(); ++g) {
    std::vector<int> columns;
    for (const QString& name : kGroups[g]) columns.push_back(draws.ColumnIndex(name));
    if (std::find(columns.begin(), columns.end(), -1) != columns.end()) return false;
    keys[g].reserve(static_cast<size_t>(n));
    sums[g].assign(columns.size(), 0);
    for (int r = 0; r < n; ++r) {
      quint64 key = 0;
      for (size_t c = 0; c < columns.size(); ++c) {
        const std::optional<qint64> v = draws.IntegerAt(r, columns[c]);
        if (!v || *v < 0 || *v > 255) return false;
        key = key << 8 | static_cast<quint64>(*v);
        sums[g][c] += *v;
      }
      keys[g].push_back(key);
    }
  }
  qint64 even = 0, odd = 0;
  for (int k = 1; k <= 6; ++k) {
    const int column = draws.ColumnIndex(QStringLiteral("ES01_NUM%1").arg(k));
    if (column < 0) return false;
    for (int r = 0; r < n; ++r) {
      const std::optional<qint64> v = draws.IntegerAt(r, column);
      if (!v) return false;
      ++(*v % 2 == 0 ? even : odd);
    }
  }

  // Each grid: how many draws have each spread, the most frequent first and
  // equal counts by their spread; then the totals of its columns.
  std::array<std::optional<RecordSet>*, 3> spreads = {&d.gruppi15, &d.gruppi30, &d.gruppi45};
  std::array<std::optional<RecordSet>*, 3> totals = {&d.gruppi15Tot, &d.gruppi30Tot, &d.gruppi45Tot};
  for (size_t g = 0; g < kGroups.size(); ++g) {
    const qsizetype width = kGroups[g].size();
    std::vector<quint64>& k = keys[g];
    std::sort(k.begin(), k.end());
    std::vector<std::pair<quint64, qint64>> counted;
    for (size_t i = 0; i < k.size();) {
      size_t j = i;
      while (j < k.size() && k[j] == k[i]) ++j;
      counted.emplace_back(k[i], static_cast<qint64>(j - i));
      i = j;
    }
    std::stable_sort(counted.begin(), counted.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    RecordValues spread;
    for (const auto& [key, count] : counted) {
      for (qsizetype c = width - 1; c >= 0; --c) spread.AddInteger(static_cast<qint64>(key >> (8 * c) & 0xFF));
      spread.AddInteger(count);
    }
    *spreads[g] = RecordSet(QStringList(kGroups[g]) << QStringLiteral("VOLTE"), std::move(spread));

    QStringList names;
    RecordValues total;
    for (qsizetype c = 0; c < width; ++c) {
      names << QStringLiteral("GRP%1").arg(c + 1);
      total.AddInteger(sums[g][static_cast<size_t>(c)]);
    }
    *totals[g] = RecordSet(names, std::move(total));
  }
  // The average count of even and of odd numbers in a draw, "Dispari" first.
  RecordValues parity;
  parity.AddOther(QStringLiteral("Dispari"));
  parity.AddReal(static_cast<double>(odd) / n);
  parity.AddOther(QStringLiteral("Pari"));
  parity.AddReal(static_cast<double>(even) / n);
  d.pariDispari = RecordSet({QStringLiteral("tipo"), QStringLiteral("VALORE")}, std::move(parity));
  return true;
}

void contStorico::Riempi(DatiPagina dati) {
  ListGrid* g = grdEstrazioni;
  if (dati.nonLetti && dati.occupato && g->ListCount() > 0) {
    // Another program holds the archive for now: the draws shown stay, with
    // everything else of the page, rather than an empty page.
    Log::Write(QStringLiteral("contStorico.RefreshData - estrazioni non rilette: ") + mDB::MotivoOccupato());
    mFunz::ShowDialog(QStringLiteral("Storico estrazioni"), QStringLiteral("Estrazioni non rilette"),
                      QStringLiteral("Le estrazioni non sono state rilette dall'archivio perché ") +
                          mDB::MotivoOccupato() + QStringLiteral(". La pagina mostra ancora quelle di prima."),
                      false);
    return;
  }
  PrepareGrid(g, DrawColumnWidths(), DrawHeadings());
  if (!dati.draws) return;
  // Each cell's text is made from its draw as the grid shows it: thousands
  // of rows cost no texts of their own.
  const std::shared_ptr<const RecordSet> draws = dati.draws->draws;
  const int n = draws->RecordCount();
  std::array<int, 27> columns{};
  columns[0] = draws->ColumnIndex(QStringLiteral("ES01_DATA"));
  for (int c = 0; c < 26; ++c)
    columns[static_cast<size_t>(c) + 1] = draws->ColumnIndex(QString::fromLatin1(kDrawColumns[c]));
  std::vector<RowRecord> tags;
  tags.reserve(static_cast<size_t>(n));
  for (int r = 0; r < n; ++r) tags.emplace_back(draws, r);
  g->SetRowSource(
      n,
      [draws, columns](int row, int column) -> QString {
        if (row < 0 || row >= draws->RecordCount() || column < 0 || column >= 27) return QString();
        const DatabaseField f = draws->Field(row, columns[static_cast<size_t>(column)]);
        return column == 0 ? mDB::ItalianLongDate(f) : IntText(f);
      },
      std::move(tags));
  g->SetListIndex(0);  // runs the selection handler for the newest draw
  RefreshList(grdRitardatari, true, std::move(dati.ritardatari));
  RefreshList(grdFrequenti, false, std::move(dati.frequenti));
  FillSummaries(dati.riepiloghi);
  emit AfterRefreshData();
}

std::optional<contStorico::DrawGridData> contStorico::ReadDrawGrid(DbRef ref) {
  std::optional<RecordSet> result = mDB::GetRs_ESXX_Pagina(kDrawGridRows, ref);
  // An archive that lacks one of those columns still shows its draws, with
  // what it has.
  if (!result) result = mDB::GetRs_ESXX(kDrawGridRows, ref);
  if (!result || result->RecordCount() == 0) return std::nullopt;
  DrawGridData data;
  data.draws = std::make_shared<const RecordSet>(std::move(*result));
  return data;
}

void contStorico::FillSummaries(SummariesData& dati) {
  // Each grid stands on its own: a query that gives nothing leaves its grid
  // with headings only and the refresh goes on with the next one.
  const QStringList summaryHeadings = {"Tipo", "Valore"};
  auto summary = [&](VirtualListGrid* g, std::optional<RecordSet>& rows, int decimals) {
    FillStep(g, QStringLiteral("70,*"), summaryHeadings, std::move(rows),
             [decimals](const RecordSet& rs) {
               const DatabaseField v = rs.Field(QStringLiteral("VALORE"));
               return QStringList{rs.Field(QStringLiteral("TIPO")).StringValue().trimmed(),
                                  decimals < 0 ? IntText(v) : mDB::FormatNumber(v.DoubleValue(), decimals)};
             });
  };
  auto fields = [](const QStringList& names) {
    return [names](const RecordSet& rs) {
      QStringList cells;
      for (const QString& name : names) cells << IntText(rs.Field(name));
      return cells;
    };
  };
  auto pattern = [&](VirtualListGrid* g, std::optional<RecordSet>& rows, const QStringList& headings, QStringList names) {
    names << QStringLiteral("VOLTE");
    FillStep(g, QStringLiteral("*"), QStringList(headings) << QStringLiteral("Uscite"), std::move(rows), fields(names));
  };
  auto totals = [&](VirtualListGrid* g, std::optional<RecordSet>& rows, const QStringList& headings) {
    QStringList names;
    for (int k = 1; k <= headings.size(); ++k) names << QStringLiteral("GRP%1").arg(k);
    FillStep(g, QStringLiteral("*"), headings, std::move(rows), fields(names));
  };

  const QStringList h15 = {"1-15", "16-30", "31-45", "46-60", "61-75", "76-90"};
  const QStringList h30 = {"1-30", "31-60", "61-90"};
  const QStringList h45 = {"1-45", "46-90"};
  summary(grdSomma, dati.somme, -1);
  summary(grdPariDispari, dati.pariDispari, 3);
  summary(grdDistanze, dati.distanze, 0);
  pattern(grdGruppi15, dati.gruppi15, h15,
          {"ES04_01_15", "ES04_16_30", "ES04_31_45", "ES04_46_60", "ES04_61_75", "ES04_76_90"});
  totals(grdGruppi15Tot, dati.gruppi15Tot, h15);
  pattern(grdGruppi30, dati.gruppi30, h30, {"ES04_01_30", "ES04_31_60", "ES04_61_90"});
  totals(grdGruppi30Tot, dati.gruppi30Tot, h30);
  pattern(grdGruppi45, dati.gruppi45, h45, {"ES04_01_45", "ES04_46_90"});
  totals(grdGruppi45Tot, dati.gruppi45Tot, h45);
}

// ---- Most delayed and most frequent lists -------------------------------------------

// A list that cannot be read now (the archive held by another program)
// keeps what it shows: the next refresh reads it again.
void contStorico::RefreshRitardatari() {
  std::optional<RecordSet> rows = mDB::GetRs_ST03_Ritardatari(999);
  if (rows || !mDB::Occupato()) RefreshList(grdRitardatari, true, std::move(rows));
}

void contStorico::RefreshFrequenti() {
  std::optional<RecordSet> rows = mDB::GetRs_ST03_Frequenti(999);
  if (rows || !mDB::Occupato()) RefreshList(grdFrequenti, false, std::move(rows));
}

void contStorico::RefreshList(VirtualListGrid* grid, bool byDelay, std::optional<RecordSet> rows) {
  const QStringList headings = {"Pos.", "N.", byDelay ? "Data" : "Uscite"};
  qint64 k = 0;
  FillStep(grid, QStringLiteral("40,40,*"), headings, std::move(rows),
           [&k, byDelay](const RecordSet& rs) {
             ++k;
             return QStringList{QString::number(k) + QStringLiteral("°"), IntText(rs.Field("ST03_NUMBER")),
                                byDelay ? mDB::ItalianLongDate(rs.Field("ST03_LAST")) : IntText(rs.Field("ST03_COUNT"))};
           });
}

qint64 contStorico::ListPosition(const VirtualListGrid* grid, qint64 number) {
  for (qint64 i = 0; i < grid->ListCount(); ++i) {
    if (grid->CellNumber(i, 1) == number) return i + 1;
  }
  return 0;
}

qint64 contStorico::GetPosFrequenza(qint64 number) const { return ListPosition(grdFrequenti, number); }

qint64 contStorico::GetPosRitardo(qint64 number) const { return ListPosition(grdRitardatari, number); }

// ---- Selection and download command ---------------------------------------------------

void contStorico::grdEstrazioni_Change() {
  const int index = grdEstrazioni->ListIndex();
  if (index < 0 || index >= grdEstrazioni->ListCount()) {
    stato_ = {};
    return;
  }
  const RowRecord d = grdEstrazioni->RowTag(index);
  auto amount = [&d](const char* key, qint64 decimals) {
    return mDB::FormatNumber(d.Field(QString::fromLatin1(key)).DoubleValue(), decimals);
  };

  // Prize box.
  contRiepilogo* box = cntRiep;
  box->lblInfoMontepremi->setText(amount("ES02_MONTEPREMIO", 2) + QStringLiteral(" €"));
  box->lblInfoJackpot->setText(amount("ES02_JACKPOT", 2) + QStringLiteral(" €"));
  box->lblInfoVinc2Num->setText(amount("ES02_NUMWIN_2", 0));
  box->lblInfoVinc2Imp->setText(amount("ES02_QUOTA_2", 2));
  box->lblInfoVinc3Num->setText(amount("ES02_NUMWIN_3", 0));
  box->lblInfoVinc3Imp->setText(amount("ES02_QUOTA_3", 2));
  box->lblInfoVinc4Num->setText(amount("ES02_NUMWIN_4", 0));
  box->lblInfoVinc4Imp->setText(amount("ES02_QUOTA_4", 2));
  box->lblInfoVinc5Num->setText(amount("ES02_NUMWIN_5", 0));
  box->lblInfoVinc5Imp->setText(amount("ES02_QUOTA_5", 2));
  box->lblInfoVinc6Num->setText(amount("ES02_NUMWIN_6", 0));
  box->lblInfoVinc6Imp->setText(amount("ES02_QUOTA_6", 2));
  box->lblInfoVinc5pNum->setText(amount("ES02_NUMWIN_5P", 0));
  box->lblInfoVinc5pImp->setText(amount("ES02_QUOTA_5P", 2));

  // The selected draw, and the saved-systems page's verification draw.
  contSistemiSalvati::Estrazione e;
  e.anno = d.Field(QStringLiteral("ES01_ANNO")).IntegerValue();
  e.concorso = d.Field(QStringLiteral("ES01_CONCORSO")).IntegerValue();
  for (int k = 0; k < 6; ++k)
    e.numeri[static_cast<size_t>(k)] = d.Field(QStringLiteral("ES01_NUM%1").arg(k + 1)).IntegerValue();
  e.jolly = d.Field(QStringLiteral("ES01_NUMJ")).IntegerValue();
  e.superstar = d.Field(QStringLiteral("ES01_NUMSS")).IntegerValue();
  stato_.anno = e.anno;
  stato_.concorso = e.concorso;
  stato_.numeri = e.numeri;
  stato_.jolly = e.jolly;
  stato_.superstar = e.superstar;
  if (ParentWindow) ParentWindow->cntStorico_EstrazioneScelta();

  // The marks and the bold numbers follow the selected draw.
  for (QAbstractScrollArea* g : std::initializer_list<QAbstractScrollArea*>{grdRitardatari, grdFrequenti, grdEstrazioni})
    g->viewport()->update();
}

void contStorico::cmdAggiornaEstrazioni_Action() {
  wSync* w = SingleInstance<wSync>();
  w->ParentWindow = ParentWindow;
  if (ParentWindow) w->BackColor = ParentWindow->Stato().cColorBackground;
  w->bAggiornaStorico = false;
  w->ShowModal();
}

// ---- Painting -------------------------------------------------------------------

void contStorico::BindPainting() {
  // The draws: the date in the position set, the six numbers, the Jolly (red)
  // and the SuperStar (blue) in the number set, the statistics; the numbers
  // of the selected draw ringed wherever they appear.
  const GridMark hit = GridMark::Ring(QMargins(2, 2, 2, 2), 4, &ColorCellDivider);
  for (int c = 0; c < grdEstrazioni->ColumnCount(); ++c) {
    GridColumn look = c == 0 ? GridColumn::Sched(*this) : c <= 8 ? GridColumn::Row(*this) : GridColumn::Ris(*this);
    if (c <= 6) look.SetText(Rgb(0x333333), Rgb(0xE9E9E9));
    else if (c == 7) look.SetText(Rgb(0xE63338), Rgb(0xFDC300));
    else if (c == 8) look.SetText(Rgb(0x0F7FFE), Rgb(0x333333));
    else look.SetText(Rgb(0x333333));
    if (c >= 1 && c <= 8) look.SetMark(1, hit);
    grdEstrazioni->SetColumn(c, look.SetLines(HasDrawDivider(c)));
  }
  grdEstrazioni->SetMarks([this](int row, int column) { return IsHit(row, column) ? 1 : 0; });

  // Most delayed and most frequent: position, number (bold when the selected
  // draw holds it), statistics.
  for (VirtualListGrid* list : {grdRitardatari, grdFrequenti}) {
    list->SetColumn(0, GridColumn::Sched(*this));
    list->SetColumn(1, GridColumn::Row(*this).SetMark(1, GridMark::Text({}, true)));
    for (int c = 2; c < list->ColumnCount(); ++c) list->SetColumn(c, GridColumn::Ris(*this));
    list->SetMarks([this, list](qint64 row, int column) {
      return column == 1 && IsSelectedDrawNumber(list->CellNumber(row, 1)) ? 1 : 0;
    });
  }

  // Group patterns: the groups, then the count of draws behind a divider.
  const std::pair<VirtualListGrid*, int> patterns[] = {{grdGruppi15, 6}, {grdGruppi30, 3}, {grdGruppi45, 2}};
  for (const auto& [grid, uscite] : patterns) {
    for (int c = 0; c < grid->ColumnCount(); ++c)
      grid->SetColumn(c, c == uscite ? GridColumn::Ris(*this).SetLines(true) : GridColumn::Row(*this));
  }

  // Summaries and totals: one colour on every row.
  for (VirtualListGrid* s : {grdGruppi15Tot, grdGruppi30Tot, grdGruppi45Tot, grdSomma, grdPariDispari, grdDistanze}) {
    for (int c = 0; c < s->ColumnCount(); ++c)
      s->SetColumn(c, GridColumn::Ris(*this).SetFlat(&ColorRisBackAlt));
  }
}

bool contStorico::IsSelectedDrawNumber(qint64 n) const {
  return n > 0 && std::find(stato_.numeri.begin(), stato_.numeri.end(), n) != stato_.numeri.end();
}

bool contStorico::IsHit(int row, int column) const {
  // The six numbers against the six numbers, the Jolly against the Jolly and
  // the SuperStar against the SuperStar of the selected draw.
  const ListGrid* grid = grdEstrazioni;
  const int sel = grid->ListIndex();
  if (sel < 0 || sel >= grid->ListCount() || row < 0 || row >= grid->ListCount() || column < 1 || column > 8)
    return false;
  const qint64 v = grid->CellNumber(row, column);
  if (column > 6) return v == grid->CellNumber(sel, column);
  for (int k = 1; k <= 6; ++k)
    if (v == grid->CellNumber(sel, k)) return true;
  return false;
}
