// What the start says of the list of writes an end from outside could not
// make (SalvataggiNonFatti.txt), on the real window with the program's own
// message boxes, each case in a process of its own: the message fits the
// screen whatever the list holds (thousands of lines, names thousands of
// characters long, bytes that are no list), its button on the screen; once
// the player closes it, what it said leaves the list (kept aside whole under
// the name it gave, when it said it in part or could not read it), while a
// line added as it was open stays for the next start.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <ostream>

#include "DamagedDataFolders.h"
#include "ElencoNonSalvati.h"
#include "GuiTestSupport.h"
#include "MessaggiAperti.h"

namespace {

namespace ns = avvio::nonsalvati;
using guitest::Messaggio;
using guitest::Premi;

const char* const kCartella = "QUINTORA_TEST_CARTELLA_DATI";

QByteArray Righe(int quante, int lunghezzaNome = 0) {
  QByteArray out;
  for (int i = 1; i <= quante; ++i) {
    const QString nome = lunghezzaNome > 0 ? QString(lunghezzaNome, u'N') : QStringLiteral("Sistema %1").arg(i);
    out += QStringLiteral("2026-10-09T21:30:00\til sistema \"%1\"\til file era usato da un altro programma\n")
               .arg(nome)
               .toUtf8();
  }
  return out;
}

QByteArray Casuali(int quanti) {
  QByteArray out(quanti, '\0');
  for (int i = 0; i < quanti; ++i) out[i] = static_cast<char>((i * 7919 + 13) % 251);
  return out;
}

QByteArray Contenuto(const QString& percorso) {
  QFile f(percorso);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Caso {
  const char* nome;
  std::function<QByteArray()> elenco;
  QString messaggio;
  // A line added (another end from outside) while the message is open.
  bool aggiunta;
};

const Caso kCasi[] = {
    {"ThousandsOfLines", [] { return Righe(20000); }, "Alcuni salvataggi non sono stati fatti.", false},
    {"NamesThousandsOfCharactersLong", [] { return Righe(12, 3000); }, "Alcuni salvataggi non sono stati fatti.",
     false},
    {"AFewLinesOneAddedWhileOpen", [] { return Righe(3); }, "Alcuni salvataggi non sono stati fatti.", true},
    {"RandomBytes", [] { return Casuali(20 * 1024); }, "L'elenco dei salvataggi non fatti non si può leggere.", false},
};

void PrintTo(const Caso& c, std::ostream* os) { *os << c.nome; }

class ListSaidAtTheStart : public ::testing::TestWithParam<Caso> {};
class ListSaidAtTheStartChild : public ::testing::TestWithParam<Caso> {};

TEST_P(ListSaidAtTheStart, FitsTheScreenAndLeavesWhatItDidNotSay) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QString output;
  EXPECT_TRUE(guitest::RunInOwnProcess(
      QStringLiteral("Casi/ListSaidAtTheStartChild.DISABLED_Run/") + QString::fromLatin1(GetParam().nome), &output,
      {{kCartella, dir.filePath("data/")}}))
      << output.toStdString();
}

TEST_P(ListSaidAtTheStartChild, DISABLED_Run) {
  const Caso& c = GetParam();
  const QString appData = qEnvironmentVariable(kCartella);
  if (appData.isEmpty()) GTEST_SKIP() << "started by ListSaidAtTheStart";
  const QString cartella = damagedfolders::FirstStart(appData);
  const QString elenco = ns::File(cartella);
  const QByteArray prima = c.elenco();
  {
    QFile f(elenco);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(prima), prima.size());
  }
  guitest::StartProgramOn(appData);
  ASSERT_TRUE(guitest::WaitUntil([&] { return Messaggio() && Messaggio()->text() == c.messaggio; }, 60000));
  QMessageBox* box = Messaggio();
  QApplication::processEvents();
  // Within the screen, its button too.
  const QRect schermo = box->screen()->availableGeometry();
  auto testo = [](const QRect& r) {
    return QStringLiteral("%1x%2 at %3,%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y()).toStdString();
  };
  EXPECT_TRUE(schermo.contains(box->frameGeometry()))
      << "box " << testo(box->frameGeometry()) << " on a screen of " << testo(schermo);
  std::printf("%s: message %s on a screen of %s\n", c.nome, testo(box->frameGeometry()).c_str(),
              testo(schermo).c_str());
  QAbstractButton* ok = box->button(QMessageBox::Ok);
  ASSERT_NE(ok, nullptr);
  EXPECT_TRUE(schermo.contains(QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size())));
  guitest::SaveArtifact(box, "systems", QStringLiteral("writes_not_made_%1.png").arg(QString::fromLatin1(c.nome)));
  // It names where the whole list is kept when it does not show it whole.
  const QStringList daParte = {QStringLiteral("SalvataggiNonFatti-*")};
  const bool intero = c.messaggio.startsWith("Alcuni") && prima.count('\n') <= ns::kRigheMostrate;
  if (!intero) {
    EXPECT_TRUE(box->informativeText().contains(cartella + "SalvataggiNonFatti-"))
        << box->informativeText().toStdString();
  }
  if (c.aggiunta) {
    ASSERT_TRUE(
        ns::Aggiungi(cartella, {{"un nuovo algoritmo", "mancava ancora il nome"}}, QDateTime::currentDateTime()));
  }
  const QByteArray aggiunta = Contenuto(elenco).mid(prima.size());
  Premi(Qt::Key_Return);
  // What it said leaves the list; what was added stays.
  ASSERT_TRUE(guitest::WaitUntil([&] { return Contenuto(elenco) == aggiunta; }, 10000))
      << Contenuto(elenco).left(200).toStdString();
  EXPECT_EQ(QFile::exists(elenco), c.aggiunta);
  const QStringList messi = QDir(cartella).entryList(daParte, QDir::Files);
  if (intero) {
    EXPECT_TRUE(messi.isEmpty()) << messi.join(" ").toStdString();
  } else {
    ASSERT_EQ(messi.size(), 1) << messi.join(" ").toStdString();
    EXPECT_EQ(Contenuto(cartella + messi[0]), prima) << "kept aside whole";
  }
}

INSTANTIATE_TEST_SUITE_P(Casi, ListSaidAtTheStart, ::testing::ValuesIn(kCasi),
                         [](const ::testing::TestParamInfo<Caso>& i) { return std::string(i.param.nome); });
INSTANTIATE_TEST_SUITE_P(Casi, ListSaidAtTheStartChild, ::testing::ValuesIn(kCasi),
                         [](const ::testing::TestParamInfo<Caso>& i) { return std::string(i.param.nome); });

}  // namespace
