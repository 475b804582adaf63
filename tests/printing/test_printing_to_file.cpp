// Printing to a PDF file as a player does, through the real dialogs answered
// with keys: a folder with too little room (a small tmpfs) gets no broken
// file, the player is told, and an older file of that name keeps its bytes;
// a new file has the mode a plain save gives, a replaced one keeps the older
// one's; and the test print waits for the print going on.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Controlli.h"
#include "CustTabButton.h"
#include "IntegralSystem.h"
#include "Log.h"
#include "PrintPath.h"
#include "PrintRecorder.h"
#include "printing/contImpStampante.h"

namespace {

using namespace printpath;

// A folder on a tmpfs of 20 MB of its own while it lives: it mounts only
// for root, as the tests run in CI; Pronta() says why it could not.
class CartellaPiccola {
 public:
  CartellaPiccola() {
    if (::geteuid() != 0) {
      perche_ = "a tmpfs is mounted only by root";
      return;
    }
    if (::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs", 0, "size=20m") != 0) {
      perche_ = std::string("tmpfs not mounted: ") + std::strerror(errno);
      return;
    }
    montata_ = true;
  }
  ~CartellaPiccola() {
    if (montata_) ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
  }
  bool Pronta() const { return montata_; }
  const std::string& Perche() const { return perche_; }
  QString File(const QString& name) const { return dir_.filePath(name); }

  // Fills the folder up to `libere` bytes of room (a few pages of memory).
  void Riempi(qint64 libere) {
    const QByteArray riempi = QFile::encodeName(File("riempitivo"));
    const int fd = ::open(riempi.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    const QByteArray blocco(1 << 16, 'x');
    qint64 scritti = 0;
    for (;;) {
      const ssize_t n = ::write(fd, blocco.constData(), static_cast<size_t>(blocco.size()));
      if (n <= 0) break;
      scritti += n;
    }
    ASSERT_EQ(::ftruncate(fd, std::max<qint64>(0, (scritti / 4096) * 4096 - libere)), 0);
    ::close(fd);
  }

 private:
  QTemporaryDir dir_;
  bool montata_ = false;
  std::string perche_;
};

QByteArray Contenuto(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

mode_t Modo(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// A valid PDF of one slip page at `path`, with the given mode.
void PdfDiPrima(const QString& path, mode_t modo) {
  {
    auto pdf = PainterSurface::ForPdf(path, QPageSize(QSizeF(99, 220), QPageSize::Millimeter), true);
    mStampa::DisegnaSchedine(*pdf, {}, {Col(1, {1, 2, 3, 4, 5, 6})}, 1, true);
    ASSERT_TRUE(pdf->Chiudi(true));
  }
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), modo), 0);
  ASSERT_TRUE(Contenuto(path).startsWith("%PDF"));
}

// The saved-systems page with a system of the nine numbers 1 to 9 (84
// columns, 17 slips) selected and its columns read.
contSistemiSalvati* NoveNumeri(wMain* w) {
  static qint64 id = 0;
  if (id == 0)
    id = testsupport::SalvaSistemaDiProva(QStringLiteral("Medio 22"), testsupport::DaUnoA(9), testsupport::Integrale(9),
                                          QDate(2024, 9, 1));
  w->cmdSistemiSalvati_Action();
  contSistemiSalvati* page = w->cntSistSalvati();
  page->RefreshData(id);
  EXPECT_TRUE(guitest::WaitUntil(
      [page] { return page->Stato().colonne == contSistemiSalvati::Colonne::Pronte; }, 60000));
  EXPECT_EQ(page->Stato().Ridotte.size(), 84u);
  return page;
}

// The three prints a player starts, each from its page's button.
struct Lavoro {
  const char* nome;
  const char* titolo;
  std::function<void(wMain*)> avvia;
};
const std::vector<Lavoro>& Lavori() {
  static const std::vector<Lavoro> lavori = {
      {"schedine", "Stampa schedine",
       [](wMain* w) { guitest::Controllo<CustButton>(NoveNumeri(w), "cmdStampaSistema")->Push(); }},
      {"prospetto", "Stampa prospetto",
       [](wMain* w) { guitest::Controllo<CustButton>(NoveNumeri(w), "cmdStampaProspetto")->Push(); }},
      {"prova_di_stampa", "Prova di stampa schedina",
       [](wMain* w) {
         guitest::Controllo<CustTabButton>(w, "cmdTestStampa")->Push();
         guitest::Controllo<CustButton>(w->cntImpStampa(), "cmdStampaDiProva")->Push();
       }},
  };
  return lavori;
}

// Runs a job to its end with `steps` answering its dialogs; the messages
// the program gave meanwhile.
QList<guitest::ShownDialog> StampaPdf(wMain* w, const Lavoro& lavoro, std::vector<DialogDriver::Step> steps) {
  guitest::DialogCapture dialogs;
  DialogDriver driver(std::move(steps));
  lavoro.avvia(w);
  guitest::WaitUntil([&driver] {
    return driver.Done() && QApplication::activeModalWidget() == nullptr && mStampa::InCorso() == nullptr;
  }, 60000);
  EXPECT_TRUE(driver.Done()) << "the windows met: " << driver.met.join(", ").toStdString();
  EXPECT_TRUE(driver.unexpected.isEmpty()) << driver.unexpected.join(", ").toStdString();
  return dialogs.shown;
}

}  // namespace

// The folder holds a valid "Schedine - Medio 22.pdf" (or the summary's, or
// the test print's) and room for less than the new PDF: each print says the
// file was not written, and the older file keeps every byte and its mode.
TEST(PdfOnAFullDisk, AFailedWriteIsToldAndTheOlderFileKeepsItsBytes) {
  CartellaPiccola cartella;
  if (!cartella.Pronta()) GTEST_SKIP() << cartella.Perche();
  wMain* w = guitest::StartProgramActive();
  for (const Lavoro& lavoro : Lavori()) {
    SCOPED_TRACE(lavoro.nome);
    const QString pdf = cartella.File(QStringLiteral("%1 - Medio 22.pdf").arg(QString::fromLatin1(lavoro.nome)));
    PdfDiPrima(pdf, 0640);
    const QByteArray prima = Contenuto(pdf);
    cartella.Riempi(4096);

    Log::Capture debug;
    const QList<guitest::ShownDialog> messaggi =
        StampaPdf(w, lavoro, {DialogDriver::Ok(), DialogDriver::PrintTo(pdf), DialogDriver::Yes()});
    ASSERT_EQ(messaggi.size(), 1) << Contenuto(pdf).size() << " " << (Contenuto(pdf) == prima);
    // The debug log says the system's reason, not an unknown error.
    const QStringList righe = debug.Lines().filter("PainterSurface - " + pdf + " non scritto: ");
    ASSERT_EQ(righe.size(), 1) << debug.Lines().join(" | ").toStdString();
    EXPECT_FALSE(righe[0].contains("sconosciuto", Qt::CaseInsensitive)) << righe[0].toStdString();
    EXPECT_FALSE(righe[0].contains("Unknown error", Qt::CaseInsensitive)) << righe[0].toStdString();
    EXPECT_EQ(messaggi[0].title, QString::fromUtf8(lavoro.titolo));
    EXPECT_EQ(messaggi[0].message, "Stampa non riuscita");
    EXPECT_EQ(messaggi[0].explanation, "Il file " + pdf +
                                           " non è stato scritto: forse il disco è pieno. Il file che c'era già con "
                                           "quel nome è rimasto com'era.");
    EXPECT_EQ(Contenuto(pdf), prima);
    EXPECT_EQ(Modo(pdf), 0640u);
    // Nothing of the new PDF is left behind.
    QStringList attesi{"riempitivo", QFileInfo(pdf).fileName()};
    attesi.sort();
    EXPECT_EQ(QDir(cartella.File("")).entryList(QDir::Files | QDir::Hidden, QDir::Name), attesi);
    QFile::remove(pdf);
    QFile::remove(cartella.File("riempitivo"));
  }
}

// With room the same prints replace the older file whole, and keep its mode;
// a new file gets the mode a plain save gives (0644 under umask 022).
TEST(PdfModes, ANewPdfHasThePlainModeAndAReplacedOneKeepsItsOwn) {
  wMain* w = guitest::StartProgramActive();
  QTemporaryDir dir;
  const mode_t umaskPrima = ::umask(022);
  for (const Lavoro& lavoro : Lavori()) {
    SCOPED_TRACE(lavoro.nome);
    const QString nuovo = dir.filePath(QStringLiteral("%1 nuovo.pdf").arg(QString::fromLatin1(lavoro.nome)));
    EXPECT_TRUE(StampaPdf(w, lavoro, {DialogDriver::Ok(), DialogDriver::PrintTo(nuovo)}).isEmpty());
    EXPECT_TRUE(Contenuto(nuovo).startsWith("%PDF"));
    EXPECT_EQ(Modo(nuovo), 0644u);

    const QString vecchio = dir.filePath(QStringLiteral("%1 di prima.pdf").arg(QString::fromLatin1(lavoro.nome)));
    PdfDiPrima(vecchio, 0600);
    const QByteArray prima = Contenuto(vecchio);
    EXPECT_TRUE(StampaPdf(w, lavoro, {DialogDriver::Ok(), DialogDriver::PrintTo(vecchio), DialogDriver::Yes()}).isEmpty());
    const pdflettura::Lettura letto =
        pdflettura::Leggi(vecchio, guitest::ArtifactPath("printing", QStringLiteral("sostituito_%1").arg(lavoro.nome)));
    EXPECT_TRUE(letto.errore.isEmpty()) << letto.errore.toStdString();
    EXPECT_NE(Contenuto(vecchio), prima);
    EXPECT_EQ(Modo(vecchio), 0600u);
  }
  ::umask(umaskPrima);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 6);
}

// A slips print goes on (held at its second slip): "Prova di stampa
// schedina" says so, opens no dialog and saves nothing; once the print has
// ended it prints.
TEST(OnePrintAtATime, TheTestPrintWaitsForThePrintGoingOn) {
  wMain* w = guitest::StartProgramActive();
  contSistemiSalvati* page = NoveNumeri(w);
  RecordingBackend backend(281, 624);
  std::atomic<bool> aperto{false};
  backend.cancello = &aperto;
  guitest::Controllo<CustButton>(page, "cmdStampaSistema")->Push();
  ASSERT_NE(mStampa::InCorso(), nullptr);

  guitest::Controllo<CustTabButton>(w, "cmdTestStampa")->Push();
  contImpStampante* impostazioni = w->cntImpStampa();
  const IM01_IMP_STAMPANTE salvate = *userDB::GetClass_IM01();
  guitest::Controllo<QLineEdit>(impostazioni, "txtOffsetX")->setText("2,5");
  {
    guitest::DialogCapture dialogs;
    guitest::Controllo<CustButton>(impostazioni, "cmdStampaDiProva")->Push();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].title, "Prova di stampa schedina");
    EXPECT_EQ(dialogs.shown[0].message, "Stampa in corso");
    EXPECT_EQ(dialogs.shown[0].explanation,
              "Un'altra stampa è in corso: attendi che finisca o fermala con \"Ferma\" nella pagina Sistemi salvati.");
  }
  EXPECT_EQ(backend.jobs.size(), 1u) << "no dialog opened";
  EXPECT_DOUBLE_EQ(userDB::GetClass_IM01()->IM01_OFFSET_LEFT, salvate.IM01_OFFSET_LEFT) << "nothing saved";
  EXPECT_EQ(guitest::Controllo<QLineEdit>(impostazioni, "txtOffsetX")->text(), "2,5");
  guitest::SaveArtifact(w, "printing", "prova_di_stampa_durante_una_stampa.png");

  aperto = true;
  ASSERT_TRUE(FineStampa());
  guitest::DialogCapture dialogs;
  guitest::Controllo<CustButton>(impostazioni, "cmdStampaDiProva")->Push();
  EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.Messages().join("; ").toStdString();
  ASSERT_EQ(backend.jobs.size(), 2u);
  EXPECT_EQ(backend.jobs[1].tipo, mStampa::PrintJob::Tipo::TestDiStampa);
  EXPECT_DOUBLE_EQ(userDB::GetClass_IM01()->IM01_OFFSET_LEFT, 2.5);
  bool ok = false;
  userDB::Update_IM01(salvate, &ok);
  EXPECT_TRUE(ok);
}
