#pragma once
// The print-settings page (page 4 of the main window): the printer calibration
// for five-column play slips. Seventeen fields in four frames, a picture of
// the slip that marks what the focused field measures, a help text, and the
// buttons that save the calibration, save it and print the test page, or put
// the factory values back into the fields.
//
// Fields show their numbers with a decimal point whatever the system's
// language, and read either a point or a comma. A save refuses a field that holds no number, or a size,
// zoom or pitch that is not above zero, with a short message, and stores
// nothing then; the log line below the buttons tells whether the row was
// written.

#include <QColor>
#include <QMap>
#include <QRect>
#include <QWidget>
#include <array>

class CustButton;
class QLabel;
class QLineEdit;
class QPainter;

// A plain rectangle: filled, with a one-pixel edge.
class contImpStampanteFrame : public QWidget {
  Q_OBJECT
 public:
  explicit contImpStampanteFrame(QWidget* parent = nullptr);
  QColor FillColor{0x00, 0x00, 0x00};
  QColor BorderColorTopLeft{0xFF, 0xFF, 0xFF};
  QColor BorderColorBottomRight{0xFF, 0xFF, 0xFF};

 protected:
  void paintEvent(QPaintEvent*) override;
};

class contImpStampante : public QWidget {
  Q_OBJECT
 public:
  explicit contImpStampante(QWidget* parent = nullptr);
  ~contImpStampante() override;

  // The page's state.
  struct StatoPagina {
    // Fill and edge colours of the four frames (RefreshColor applies them).
    QColor BackColor{0xFF, 0xFF, 0xFF};
    QColor BorderColor{0xFF, 0xFF, 0xFF};
    // Mark of the slip picture: the focus index of the field that last had
    // the focus, -1 before any.
    qint64 iCurrfocus = -1;
  };
  const StatoPagina& Stato() const { return stato_; }

  // The frames' fill and edge colours, applied at once.
  void ImpostaColori(const QColor& sfondo, const QColor& bordo);
  // Applies BackColor and BorderColor to the page's frames.
  void RefreshColor();
  // Gives the first field (the zoom across) the keyboard focus, and the
  // slip picture its mark, also when a message said before the page showed
  // left the window without the focus: the window is made the active one.
  void MettiFuocoSulPrimoCampo();
  // Reads the calibration from the user database into the fields. When it
  // cannot be read the log line says why (a file held by another program is
  // told in a message too), and the fields keep what they showed; fields that
  // never showed the stored calibration stay empty. Once it reads again, the
  // line of the failed reading goes.
  void LoadSettings();
  // LoadSettings for fields that never showed the stored calibration and
  // hold nothing typed since: what the player typed is never replaced.
  void LeggiSeVuoti();
  // A reading that failed (the file held by another program) is done again
  // once the file is free: the fields the player typed into since keep what
  // was typed, the others show the stored calibration, and the log line says
  // so (nothing of the hold any more).
  void RileggiSeNonLette();
  // The same whatever was read before: the stored calibration into the
  // fields the player did not type into since a reading failed (all of
  // them, when none failed).
  void LeggiTenendoIlDigitato();
  // While the stored calibration cannot be read yet (SQLite's check of the
  // file goes on, or it cannot be read at all): the page shows `avviso` where
  // its log line stands, under the commands, its fields closed and its
  // commands off; fields that never showed the stored calibration show
  // nothing (not the form's 0).
  // Empty: the page works again (its fields are then read by LoadSettings).
  void ImpostaAvviso(const QString& avviso);
  QString Avviso() const { return avviso_; }
  // Stores the fields as the calibration; false when a field was refused or
  // the row was not written. Fields left empty because the calibration could
  // not be read are read first; while it still cannot be, the save is
  // refused with that reason. A write not begun because another program
  // holds the file (userDB::NonIniziataPerPresa) is said by no message: the
  // page's commands wait for the release then (SalvaQuandoLibero).
  bool SaveSettings();
  // Puts the factory values into the fields; stores nothing.
  void ResetDefaultSettings();
  // Full or compact arrangement of the frames and buttons for the page's height.
  void ResizeObjects();

  // Event handlers.
  void cmdSalvaImpStampa_Action();
  void cmdStampaDiProva_Action();
  // "Salva" (and, with `prova`, the test print after it) once nothing keeps
  // it from the file: at once, or, while another program holds the file (a
  // reading too), once it lets go, the page's line saying so meanwhile;
  // `rilascio`: the save's begin met a hold taken after the look.
  void SalvaQuandoLibero(bool prova, bool rilascio);
  // A save that waits for the user database says in the page's line what it
  // waits for now (`attesa`, as it follows "appena"); nothing when no save
  // waits.
  void MostraAttesaSalvataggio(const QString& attesa);
  void cmdResetDefault_Action();
  bool lbl_MouseDown(int index, int x, int y);
  bool lblLog_MouseDown(int x, int y);
  // Paints the slip picture and the mark of iCurrfocus.
  void cnvSchedina_Paint(QPainter& g);

  // The mark of a focus index on a slip picture of w x h pixels: black lines
  // of a square pen whose top-left corner follows the given points. Nothing
  // for an index outside 0..14.
  static void DisegnaSegno(QPainter& g, qint64 index, int w, int h);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // A save waits for the user database (with the test print after it).
  bool salvataggioInAttesa_ = false;
  bool provaInAttesa_ = false;
  // Controls (each named after its member; an element of lbl or rct after
  // the member and its index, "lbl5", "rct0"). lbl holds the labels 5
  // (title) to 22 (captions) and 23 (help).
  QMap<int, QLabel*> lbl;
  std::array<contImpStampanteFrame*, 4> rct{};
  QLineEdit* txtZoomX = nullptr;
  QLineEdit* txtZoomY = nullptr;
  QLineEdit* txtOffsetX = nullptr;
  QLineEdit* txtOffsetY = nullptr;
  QLineEdit* txtSchedLarg = nullptr;
  QLineEdit* txtSchedAlt = nullptr;
  QLineEdit* txtColLarg = nullptr;
  QLineEdit* txtColAlt = nullptr;
  QLineEdit* txtColIniX = nullptr;
  QLineEdit* txtColIniY = nullptr;
  QLineEdit* txtColDistY = nullptr;
  QLineEdit* txtMarcLarg = nullptr;
  QLineEdit* txtMarcAlt = nullptr;
  QLineEdit* txtMarcIniX = nullptr;
  QLineEdit* txtMarcIniY = nullptr;
  QLineEdit* txtMarcDistX = nullptr;
  QLineEdit* txtMarcDistY = nullptr;
  CustButton* cmdSalvaImpStampa = nullptr;
  CustButton* cmdStampaDiProva = nullptr;
  CustButton* cmdResetDefault = nullptr;
  QLabel* lblLog = nullptr;
  QWidget* cnvSchedina = nullptr;
  // The notice of ImpostaAvviso, in the log line's place under the buttons
  // (`spazioAvviso_`, ResizeObjects), in the page's type.
  QLabel* lblAvviso = nullptr;
  QString avviso_;
  QRect spazioAvviso_;
  void PosizionaAvviso();
  // How high the notice stands at that width, whole.
  int AltezzaAvviso(int larghezza) const;

  // The seventeen fields in the order of loading and saving.
  std::array<QLineEdit*, 17> Campi() const;

  StatoPagina stato_;
  // The log line told that the file was held when a save was refused
  // (`riga`): once the file is free, it says so instead (never a hold that
  // has ended).
  void AttendiFinePresa(const QString& riga);
  void FinePresaSulLog(const QString& riga);
  // A reading that failed, said on the log line (and of a hold, to the
  // player once): `nuovaBase`, what the fields show now is what typing is
  // told apart from.
  void DiNonLette(bool nuovaBase);
  // The fields have shown the stored calibration at least once.
  bool letti_ = false;
  // Why the last reading failed; empty when it worked.
  QString nonLette_;
  // The log line tells of a failed reading (not of a save), and what it
  // told of the last save before that (empty: none yet).
  bool logDiLettura_ = false;
  QString logSalvataggio_;
  // What the fields held when the last reading failed.
  QStringList campiNonLetti_;
  // Where the log line stands: `rigaLog_` holds one line of its text, and a
  // longer text wraps inside `spazioLog_`.
  QRect rigaLog_;
  QRect spazioLog_;
  // Reads the stored calibration into the fields; false when it cannot be
  // read (then nonLette_ says why).
  bool LeggiCampi();
  void MostraLog(const QString& text);
  void AdattaLog();
};
