// Slips printed on a real printer queue: a CUPS scheduler of the test's own
// (its configuration, spool and socket in a temporary folder, on a free
// loopback port; the system's scheduler is never touched) with a CUPS-PDF
// queue, whose PDF comes out of the CUPS filters and Ghostscript as a
// printer would get the job. The program prints in a process of its own that
// reaches that scheduler; the PDF is read back and its marks measured.
//
// The queue needs what only root has (CUPS-PDF runs as root and reads its
// per-queue settings from /etc/cups), and Debian's cups and
// printer-driver-cups-pdf: without them the test says why and is skipped.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <unistd.h>

#include "PrintPath.h"
#include "Controlli.h"

namespace {

using namespace printpath;
using Step = DialogDriver::Step;

const QString kCupsd = QStringLiteral("/usr/sbin/cupsd");
const QString kLpadmin = QStringLiteral("/usr/sbin/lpadmin");
const QString kLpstat = QStringLiteral("/usr/bin/lpstat");
const QString kBackend = QStringLiteral("/usr/lib/cups/backend/cups-pdf");
const QString kPpd = QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd");
const QString kQueue = QStringLiteral("Quintora_Schedine");

// What the test's own scheduler lacks on this machine; empty when it can run.
QString Manca() {
  if (geteuid() != 0) return "not root: the CUPS-PDF backend runs only as root";
  for (const QString& f : {kCupsd, kLpadmin, kLpstat, kBackend, kPpd})
    if (!QFileInfo::exists(f)) return f + " is missing (Debian's cups and printer-driver-cups-pdf)";
  if (!QFileInfo(QStringLiteral("/etc/cups")).isWritable()) return "/etc/cups cannot be written";
  for (const char* tool : {"pdfinfo", "pdftoppm"})
    if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
      return QString::fromLatin1(tool) + " is missing (poppler-utils)";
  return {};
}

bool WriteFile(const QString& path, const QString& text) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  return f.write(text.toUtf8()) >= 0;
}

// A scheduler of the test's own, stopped (and its files removed) when the
// object goes.
class CodaDiStampa {
 public:
  ~CodaDiStampa() {
    if (cupsd_.state() != QProcess::NotRunning) {
      cupsd_.terminate();
      if (!cupsd_.waitForFinished(10000)) {
        cupsd_.kill();
        cupsd_.waitForFinished(5000);
      }
    }
    if (!pdfConf_.isEmpty()) QFile::remove(pdfConf_);
  }

  // Starts the scheduler and adds the queue; the error, or empty.
  QString Avvia() {
    if (!dir_.isValid()) return "no temporary folder";
    root_ = dir_.path();
    // The scheduler's filters run as lp: they must reach the spool.
    QFile::setPermissions(root_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                     QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                     QFileDevice::ExeOther);
    for (const char* sub : {"etc", "spool", "tmp", "cache", "state", "log", "out"}) QDir(root_).mkpath(sub);
    if (chown(QFile::encodeName(root_ + "/spool").constData(), 0, 7) != 0 ||
        chown(QFile::encodeName(root_ + "/tmp").constData(), 0, 7) != 0 ||
        chown(QFile::encodeName(root_ + "/cache").constData(), 0, 7) != 0)
      return "cannot give the spool to the lp group";
    QFile::setPermissions(root_ + "/spool", QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner | QFileDevice::ExeGroup);
    QFile::setPermissions(root_ + "/tmp", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                              QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                              QFileDevice::ExeGroup);
    QFile::setPermissions(root_ + "/cache", QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                QFileDevice::WriteGroup | QFileDevice::ExeGroup);
    socket_ = root_ + "/cups.sock";

    QTcpServer probe;  // a free loopback port for the scheduler
    if (!probe.listen(QHostAddress::LocalHost, 0)) return "no free port";
    const quint16 port = probe.serverPort();
    probe.close();

    const QString files = QString(
                              "ServerRoot %1/etc\nRequestRoot %1/spool\nTempDir %1/tmp\nCacheDir %1/cache\n"
                              "StateDir %1/state\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\n"
                              "AccessLog %1/log/access_log\nErrorLog %1/log/error_log\nPageLog %1/log/page_log\n"
                              "User lp\nGroup lp\nSystemGroup root\n")
                              .arg(root_);
    const QString conf = QString(
                             "Listen 127.0.0.1:%1\nListen %2\nLogLevel warn\nWebInterface No\nBrowsing No\n"
                             "DefaultAuthType None\n<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                             "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                             .arg(port)
                             .arg(socket_);
    if (!WriteFile(root_ + "/etc/cups-files.conf", files) || !WriteFile(root_ + "/etc/cupsd.conf", conf))
      return "cannot write the scheduler's settings";

    // CUPS-PDF reads the settings of a queue from /etc/cups/cups-pdf-<name>.conf:
    // a name of this run, its output in the temporary folder.
    const QString name = QString("quintora-test-%1").arg(QCoreApplication::applicationPid());
    pdfConf_ = "/etc/cups/cups-pdf-" + name + ".conf";
    if (!WriteFile(pdfConf_, QString("Out %1/out\nAnonDirName %1/out\nSpool %1/spool-pdf\nLog %1/log\nGrp lp\n")
                                 .arg(root_)))
      return "cannot write " + pdfConf_;

    cupsd_.setProcessChannelMode(QProcess::MergedChannels);
    cupsd_.start(kCupsd, {"-f", "-c", root_ + "/etc/cupsd.conf", "-s", root_ + "/etc/cups-files.conf"});
    if (!cupsd_.waitForStarted(10000)) return "cupsd did not start: " + cupsd_.errorString();
    QElapsedTimer t;
    t.start();
    while (!Lp(kLpstat, {"-r"}).contains("scheduler is running")) {
      if (t.elapsed() > 15000 || cupsd_.state() == QProcess::NotRunning)
        return "cupsd does not answer: " + QString::fromLocal8Bit(cupsd_.readAll());
      QThread::msleep(100);
    }
    Lp(kLpadmin, {"-p", kQueue, "-E", "-v", "cups-pdf:/" + name, "-P", kPpd});
    Lp(kLpadmin, {"-d", kQueue});
    if (!Lp(kLpstat, {"-d"}).contains(kQueue)) return "the queue was not made: " + Log();
    return {};
  }

  QString Socket() const { return socket_; }
  QString Out() const { return root_ + "/out"; }
  QString Log() const {
    QFile f(root_ + "/log/error_log");
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll().right(4000)) : QString();
  }
  // The queue's jobs not yet done.
  bool Finiti() { return Lp(kLpstat, {"-W", "not-completed", "-o"}).trimmed().isEmpty(); }

  // A CUPS command against this scheduler; its output.
  QString Lp(const QString& program, QStringList args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    args.prepend(socket_);
    args.prepend("-h");
    p.start(program, args);
    p.waitForFinished(20000);
    return QString::fromLocal8Bit(p.readAll());
  }

 private:
  QTemporaryDir dir_{QDir::tempPath() + "/quintora-cups-XXXXXX"};
  QString root_, socket_, pdfConf_;
  QProcess cupsd_;
};

struct CasoCoda {
  const char* name;
  bool told;  // another paper confirmed in the printer's properties
};
const CasoCoda kCasi[] = {{"coda_ok_ok", false}, {"coda_a4_nelle_proprieta", true}};

}  // namespace

TEST(PrintQueue, SlipsThroughACupsQueueLandOnTheSlip) {
  if (const QString why = Manca(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
  CodaDiStampa coda;
  const QString error = coda.Avvia();
  ASSERT_TRUE(error.isEmpty()) << error.toStdString();

  for (const CasoCoda& c : kCasi) {
    SCOPED_TRACE(c.name);
    QDir out(coda.Out());
    for (const QString& f : out.entryList({"*.pdf"}, QDir::Files)) out.remove(f);

    // The program, in a process that reaches the test's scheduler only.
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("CUPS_SERVER", coda.Socket());
    env.insert("QUINTORA_TEST_CODA", kQueue);
    env.insert("QUINTORA_TEST_CASO", QString::fromLatin1(c.name));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=PrintQueueChild.DISABLED_PrintsSlips"});
    ASSERT_TRUE(child.waitForFinished(180000)) << "the program did not end";
    const QString childOutput = QString::fromLocal8Bit(child.readAll());
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit) << childOutput.toStdString();
    ASSERT_EQ(child.exitCode(), 0) << childOutput.toStdString();

    // The queue's PDF, once CUPS and Ghostscript are done with the job.
    QString pdf;
    guitest::WaitUntil(
        [&] {
          const QStringList files = out.entryList({"*.pdf"}, QDir::Files);
          if (files.size() == 1 && coda.Finiti()) pdf = out.filePath(files[0]);
          return !pdf.isEmpty();
        },
        120000);
    ASSERT_FALSE(pdf.isEmpty()) << "no PDF from the queue\n" << coda.Log().toStdString();
    QThread::msleep(200);  // the backend closes its file before it reports the job done
    const pdflettura::Lettura read = pdflettura::Leggi(pdf, guitest::ArtifactPath("printing", c.name));
    QFile::copy(pdf, guitest::ArtifactPath("printing", QString::fromLatin1(c.name) + ".pdf"));
    ExpectSlipsOfColonne(read);
  }
}

// Run by the test above in a process of its own, with CUPS_SERVER set: prints
// the slips of a saved system from "Stampa schedine" with OK in the page
// setup and Print on the default printer, the test's queue.
TEST(PrintQueueChild, DISABLED_PrintsSlips) {
  const QString queue = qEnvironmentVariable("QUINTORA_TEST_CODA");
  const QString name = qEnvironmentVariable("QUINTORA_TEST_CASO");
  ASSERT_FALSE(queue.isEmpty());
  const CasoCoda* caso = nullptr;
  for (const CasoCoda& c : kCasi)
    if (name == QString::fromLatin1(c.name)) caso = &c;
  ASSERT_NE(caso, nullptr);
  ASSERT_EQ(QPrinterInfo::defaultPrinterName(), queue);

  wMain* w = guitest::StartProgramActive();
  contSistemiSalvati* page = SistemaSelezionato(w);
  QString printer;
  const Step print = [&printer](QWidget* d) {
    if (auto* printers = d->findChild<QComboBox*>("printers")) printer = printers->currentText();
    DialogDriver::PrintTo(QString())(d);  // to the printer chosen: no file
  };
  std::vector<Step> steps = {DialogDriver::Ok()};
  if (caso->told) {
    steps.push_back(DialogDriver::OpenProperties());
    steps.push_back(DialogDriver::Grabbed(name + "_proprieta.png", DialogDriver::Paper("A4")));
  }
  steps.push_back(DialogDriver::Grabbed(name + "_dialogo_stampa.png", print));
  const Stampa s = Esegui(name + "_locale", [page] { guitest::Controllo<CustButton>(page, "cmdStampaSistema")->Push(); },
                          [&steps](const QString&) { return steps; });
  EXPECT_EQ(printer, queue) << s.finestre.join(", ").toStdString();
  EXPECT_FALSE(s.fileScritto);  // to the queue, not to a file
  EXPECT_TRUE(s.inattese.isEmpty()) << s.inattese.join(", ").toStdString();
  if (caso->told) {
    ASSERT_EQ(s.messaggi.size(), 1);
    EXPECT_EQ(s.messaggi[0].message, "Le schedine vengono stampate sul formato della schedina (99 x 220 mm).");
  } else {
    EXPECT_TRUE(s.messaggi.isEmpty()) << s.messaggi.value(0).message.toStdString();
  }
}
