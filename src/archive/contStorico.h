#pragma once
// The archive page (page 0 of the main window): the newest draws with their
// statistics, the most delayed and most frequent numbers, the summaries of
// sums, even/odd split and distances, the group pattern and totals grids, the
// prize box of the selected draw and the command that opens the download
// window.

#include <QColor>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "AnchorLayout.h"
#include "GridPalette.h"
#include "ListGrid.h"
#include "VirtualGrid.h"
#include "RecordSet.h"
#include "data/archive/mDB.h"

class QLabel;
class Compito;
class CustButton;
class contRiepilogo;
class wMain;

// The grids take their colours (read at every paint) from GridPalette.
class contStorico : public QWidget, public GridPalette {
  Q_OBJECT
 public:
  explicit contStorico(QWidget* parent = nullptr);
  ~contStorico() override;

  // The main window, set when the page opens.
  wMain* ParentWindow = nullptr;

  // The page's state: the draw selected in the draw grid (0 when none),
  // kept by the grid's selection handler; its six numbers are those the
  // grids mark and print in bold.
  struct StatoPagina {
    qint64 anno = 0;
    qint64 concorso = 0;
    std::array<qint64, 6> numeri{};
    qint64 jolly = 0;
    qint64 superstar = 0;
  };
  const StatoPagina& Stato() const { return stato_; }

  // Selecting a draw: fills the prize box, has the main window hand the draw
  // to the saved-systems page as its verification draw
  // (wMain::cntStorico_EstrazioneScelta) and repaints the marks. Runs also
  // when code selects a row.
  void grdEstrazioni_Change();
  // Opens the download window modally.
  void cmdAggiornaEstrazioni_Action();

  // Reloads every grid and list of the page from the archive, selects the
  // newest draw, then raises AfterRefreshData. With no draw in the archive
  // the draw grid is left with its headings only, the other grids keep what
  // they show and the event is not raised, as with an archive that cannot be
  // read; one held by another program for now leaves a page that shows
  // draws as it was, and the player is told. A failing summary or group
  // query leaves only its own grid empty.
  void RefreshData();
  // RefreshData with the archive read on a worker thread, over a connection
  // of its own to the archive file: the page is filled from what it read once
  // it is done, so the window is not held meanwhile. A later refresh, of
  // either kind, drops what an earlier one is still reading.
  void RefreshDataInBackground();
  // Waits until the worker of RefreshDataInBackground has read what it was
  // reading (its result still reaches the page by a queued call).
  void AttendiLetturaInBackground();
  // 1-based position of a number in either list, 0 when it is not listed.
  qint64 GetPosFrequenza(qint64 number) const;
  qint64 GetPosRitardo(qint64 number) const;
  // The most delayed and the most frequent lists.
  void RefreshRitardatari();
  void RefreshFrequenti();

  // The draw grid's content: the newest draws as the page lists them (the
  // grid makes each cell's text from them as it is shown).
  struct DrawGridData {
    std::shared_ptr<const RecordSet> draws;
  };
  // Reads it from the archive on the handle given; nullopt when there is no
  // draw or the query fails. Touches no widget: it may run on another thread
  // with a connection of its own.
  static std::optional<DrawGridData> ReadDrawGrid(DbRef ref = {});
  // The next RefreshData fills the draw grid with these, read in advance from
  // the same archive, instead of reading it again.
  void UseDrawGridRead(std::optional<DrawGridData> data) { drawGridRead_ = std::move(data); }

  // The results of the summaries' queries (sums, even and odd, distances,
  // groups of 15, 30 and 45 and their totals); a failed query leaves its
  // place empty.
  struct SummariesData {
    std::optional<RecordSet> somme, pariDispari, distanze;
    std::optional<RecordSet> gruppi15, gruppi15Tot, gruppi30, gruppi30Tot, gruppi45, gruppi45Tot;
  };
  // Runs them on the handle given; touches no widget, like ReadDrawGrid.
  // Given the draw grid's draws, the groups, their totals and the even and
  // odd averages come from them where SummariesFromDraws can work them out;
  // their queries run otherwise.
  static SummariesData ReadSummaries(DbRef ref = {}, const RecordSet* draws = nullptr);
  // The groups of 15, 30 and 45, their totals and the even and odd averages,
  // worked out from the draw grid's draws as their queries give them: the
  // same columns, rows, order and values. Only when the draws are the whole
  // archive (fewer than the grid's limit) and every number and group count
  // is a stored integer (each count from 0 to 255), so that each draw has its
  // statistics row; false, with d untouched, otherwise.
  static bool SummariesFromDraws(const RecordSet& draws, SummariesData& d);
  // The next RefreshData fills the summaries with these instead of querying.
  void UseSummariesRead(std::optional<SummariesData> data) { summariesRead_ = std::move(data); }

  // Everything the page shows, as read from the archive (the draws first:
  // without them nothing else is read). Touches no widget. Draws or summaries
  // read in advance are taken in place of their queries.
  struct DatiPagina {
    std::optional<DrawGridData> draws;
    // The draws could not be read (not: the archive has none), and whether
    // another program held the archive.
    bool nonLetti = false;
    bool occupato = false;
    std::optional<RecordSet> ritardatari, frequenti;
    SummariesData riepiloghi;
  };
  static DatiPagina LeggiDatiPagina(DbRef ref = {}, std::optional<DrawGridData> draws = std::nullopt,
                                    std::optional<SummariesData> riepiloghi = std::nullopt);

 signals:
  void AfterRefreshData();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Controls, each named after its member (an element of lbl after the member
  // and its index, "lbl12"). Captions are told apart by index (0, 1, 3, 6, 9,
  // 12, 13, 14, 15, 17, 18, 19; the other slots are empty).
  std::array<QLabel*, 20> lbl{};
  ListGrid* grdEstrazioni = nullptr;
  VirtualListGrid* grdRitardatari = nullptr;
  VirtualListGrid* grdFrequenti = nullptr;
  VirtualListGrid* grdGruppi15 = nullptr;
  VirtualListGrid* grdGruppi30 = nullptr;
  VirtualListGrid* grdGruppi45 = nullptr;
  VirtualListGrid* grdGruppi15Tot = nullptr;
  VirtualListGrid* grdGruppi30Tot = nullptr;
  VirtualListGrid* grdGruppi45Tot = nullptr;
  VirtualListGrid* grdSomma = nullptr;
  VirtualListGrid* grdPariDispari = nullptr;
  VirtualListGrid* grdDistanze = nullptr;
  contRiepilogo* cntRiep = nullptr;
  CustButton* cmdAggiornaEstrazioni = nullptr;

  StatoPagina stato_;
  std::optional<DrawGridData> drawGridRead_;
  std::optional<SummariesData> summariesRead_;
  // Fills the page from what was read (see RefreshData).
  void Riempi(DatiPagina dati);
  // The reading of RefreshDataInBackground, on a job of its own: a later
  // refresh, or the page's end, stops it and drops what it read.
  std::unique_ptr<Compito> lettura_;
  void CreateControls();
  void BindPainting();
  void FitBelowDesignSize(QSize size);
  // Widths of the draw grid's columns for its present width.
  QString DrawColumnWidths() const;
  void FillSummaries(SummariesData& dati);
  void RefreshList(VirtualListGrid* grid, bool byDelay, std::optional<RecordSet> rows);
  static qint64 ListPosition(const VirtualListGrid* grid, qint64 number);

  // The looks of the grids' columns and their marks (set once).
  // Whether n is one of the six numbers of the draw selected in grdEstrazioni.
  bool IsSelectedDrawNumber(qint64 n) const;
  // Whether a cell of the draw grid holds a number of the selected draw (the
  // Jolly and the SuperStar only against their own).
  bool IsHit(int row, int column) const;

  AnchorLayout anchors_{QSize(1260, 719)};
};
