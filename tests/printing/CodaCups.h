#pragma once
// A CUPS scheduler of the test's own (its configuration, spool and socket in
// a temporary folder, on a free loopback port; the system's scheduler is
// never touched) with a CUPS-PDF queue, whose PDF comes out of the CUPS
// filters and Ghostscript as a printer would get the job. A program reaches
// it with CUPS_SERVER set to Socket().
//
// The queue needs what only root has (CUPS-PDF runs as root and reads its
// per-queue settings from /etc/cups), and Debian's cups and
// printer-driver-cups-pdf: Manca() says what is missing.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <unistd.h>

namespace codacups {

inline const QString kCupsd = QStringLiteral("/usr/sbin/cupsd");
inline const QString kLpadmin = QStringLiteral("/usr/sbin/lpadmin");
inline const QString kLpstat = QStringLiteral("/usr/bin/lpstat");
inline const QString kBackend = QStringLiteral("/usr/lib/cups/backend/cups-pdf");
inline const QString kPpd = QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd");
inline const QString kQueue = QStringLiteral("Quintora_Schedine");

// What the test's own scheduler lacks on this machine; empty when it can run.
inline QString Manca() {
  if (geteuid() != 0) return "not root: the CUPS-PDF backend runs only as root";
  for (const QString& f : {kCupsd, kLpadmin, kLpstat, kBackend, kPpd})
    if (!QFileInfo::exists(f)) return f + " is missing (Debian's cups and printer-driver-cups-pdf)";
  if (!QFileInfo(QStringLiteral("/etc/cups")).isWritable()) return "/etc/cups cannot be written";
  for (const char* tool : {"pdfinfo", "pdftoppm"})
    if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
      return QString::fromLatin1(tool) + " is missing (poppler-utils)";
  return {};
}

inline bool WriteFile(const QString& path, const QString& text) {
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

}  // namespace codacups
