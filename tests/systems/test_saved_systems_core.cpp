// What the saved-systems page computes without widgets: the typed draw read
// and refused, the score of a column with the Jolly, the count of the
// system's own numbers, the CSV text and the file name offered for it.
#include <gtest/gtest.h>

#include "ColumnSupport.h"
#include "systems/VerificaColonne.h"

namespace {

using verifica::Estrazione;

using testsupport::Col;

TEST(SavedSystemsDraw, TypedFieldsAreSixDifferentNumbersFrom1To90) {
  struct Case {
    std::array<QString, 6> numeri;
    QString jolly;
    QString errore;  // "" when the draw is accepted
    std::array<qint64, 6> letti;
    qint64 jollyLetto;
  };
  const Case cases[] = {
      {{"5", "12", "23", "34", "56", "78"}, "90", "", {5, 12, 23, 34, 56, 78}, 90},
      // "007" and "7" are the same number.
      {{"05", " 7", "007", "90 ", "1", "2"}, "", "Il numero 7 è scritto due volte tra i numeri estratti.", {}, 0},
      {{"5", "12", "23", "34", "56", "91"}, "1", "Il N.6 deve essere un numero da 1 a 90.", {}, 0},
      {{"0", "12", "23", "34", "56", "78"}, "1", "Il N.1 deve essere un numero da 1 a 90.", {}, 0},
      {{"5", "", "23", "34", "56", "78"}, "1", "Il N.2 deve essere un numero da 1 a 90.", {}, 0},
      {{"5", "1a", "23", "34", "56", "78"}, "1", "Il N.2 deve essere un numero da 1 a 90.", {}, 0},
      {{"5", "-3", "23", "34", "56", "78"}, "1", "Il N.2 deve essere un numero da 1 a 90.", {}, 0},
      {{"5", "12", "23", "12", "56", "78"}, "1", "Il numero 12 è scritto due volte tra i numeri estratti.", {}, 0},
      {{"5", "12", "23", "34", "56", "78"}, "95", "Il Jolly deve essere un numero da 1 a 90.", {}, 0},
      {{"5", "12", "23", "34", "56", "78"}, "56", "Il Jolly non può essere uno dei sei numeri estratti.", {}, 0},
      {{"", " ", "", "", "", ""}, "7", "Scrivi i sei numeri estratti, da 1 a 90.", {}, 0},
  };
  for (const Case& k : cases) {
    const verifica::LetturaEstrazione r = verifica::LeggiEstrazione(k.numeri, k.jolly);
    const QString what = k.numeri[0] + "," + k.numeri[1] + "... J " + k.jolly;
    if (k.errore.isEmpty()) {
      ASSERT_TRUE(r.Draw.has_value()) << what.toStdString() << ": " << r.Errore.toStdString();
      EXPECT_EQ(r.Draw->Numeri, k.letti);
      EXPECT_EQ(r.Draw->Jolly, k.jollyLetto);
    } else {
      EXPECT_FALSE(r.Draw.has_value()) << what.toStdString();
      EXPECT_EQ(r.Errore, k.errore) << what.toStdString();
    }
  }
  EXPECT_TRUE(verifica::LeggiEstrazione({"", "", "", "", "", ""}, "").Vuota);
  EXPECT_FALSE(verifica::LeggiEstrazione({"1", "", "", "", "", ""}, "").Vuota);
  // Leading zeros and blanks are read as the number.
  const auto r = verifica::LeggiEstrazione({"05", " 7", "09", "90 ", "1", "2"}, " 03");
  ASSERT_TRUE(r.Draw.has_value());
  EXPECT_EQ(r.Draw->Numeri, (std::array<qint64, 6>{5, 7, 9, 90, 1, 2}));
  EXPECT_EQ(r.Draw->Jolly, 3);
}

TEST(SavedSystemsDraw, ScoresColumnsWithTheJollyOnlyAtFiveHits) {
  const Estrazione e{{5, 12, 23, 34, 56, 78}, 90};
  struct Case {
    std::array<qint64, 6> col;
    QString atteso;
  };
  const Case cases[] = {
      {{5, 12, 23, 34, 56, 78}, "6"},  {{5, 12, 23, 34, 56, 90}, "5+1"}, {{5, 12, 23, 34, 56, 89}, "5"},
      {{5, 12, 23, 34, 89, 90}, "4"},  {{1, 2, 3, 5, 12, 90}, "2"},     {{1, 2, 3, 4, 6, 7}, "0"},
      {{78, 1, 2, 3, 4, 90}, "1"},     {{5, 5, 5, 5, 5, 5}, "1"},  // a number held twice counts once
  };
  std::vector<ClsColonna> cols;
  for (const Case& k : cases) cols.push_back(Col(static_cast<qint64>(cols.size()) + 1, k.col));
  const verifica::EsitoVerifica esito = verifica::VerificaColonne(cols, e);
  ASSERT_EQ(esito.risultati.size(), cols.size());
  for (size_t i = 0; i < cols.size(); ++i)
    EXPECT_EQ(verifica::TestoRisultato(esito.risultati[i]), cases[i].atteso) << "column " << i + 1;
  // Rows "0", "1", "2", "3", "4", "5", "5+1", "6": a "5+1" is not also a "5".
  EXPECT_EQ(esito.totali, (std::array<qint64, 8>{1, 2, 1, 0, 1, 1, 1, 1}));

  // Without a Jolly there is no "5+1"; the SuperStar is not part of a draw.
  const verifica::EsitoVerifica senza = verifica::VerificaColonne(cols, Estrazione{{5, 12, 23, 34, 56, 78}, 0});
  EXPECT_EQ(verifica::TestoRisultato(senza.risultati[1]), "5");
  EXPECT_EQ(verifica::TestoRisultato(verifica::Nessuno), "");
}

TEST(SavedSystemsDraw, SystemNumbersAreCountedAsNumbersNotTexts) {
  const Estrazione e{{7, 12, 33, 45, 80, 90}, 5};
  // "07" written in a field reads 7: the system's 7 is drawn.
  EXPECT_EQ(verifica::ContaNumeriVincenti(verifica::NumeriSistema("5,7,12,33,47,61,80,88"), e), 4);
  // The Jolly is not a winning number of the system; a repeated number counts once.
  EXPECT_EQ(verifica::ContaNumeriVincenti(verifica::NumeriSistema("5,12,12"), e), 1);
  EXPECT_TRUE(verifica::NumeriSistema("").empty());
  EXPECT_EQ(verifica::NumeriSistema("3,17,,x,45"), (std::vector<qint64>{3, 17, 0, 0, 45}));
}

TEST(SavedSystemsCsv, OneLinePerColumnAndASafeFileName) {
  EXPECT_EQ(verifica::TestoCsv({Col(1, {1, 2, 3, 4, 5, 90})}), QByteArray("1;2;3;4;5;90\n"));
  EXPECT_EQ(verifica::TestoCsv({Col(1, {7, 18, 25, 40, 63, 90}), Col(2, {1, 2, 3, 4, 5, 6})}),
            QByteArray("7;18;25;40;63;90\n1;2;3;4;5;6\n"));
  EXPECT_EQ(verifica::TestoCsv({}), QByteArray());

  const std::pair<QString, QString> names[] = {
      {"10N - G6 - C210", "10N - G6 - C210.csv"},
      {"  spazi  ", "spazi.csv"},
      {"a/b/../c", "a-b-..-c.csv"},
      {QString("riga\nnuova\t\x01" "fine"), "riganuovafine.csv"},
      {QString::fromUtf8("Più è"), QString::fromUtf8("Più è.csv")},
      {QString::fromUtf8("Sistema/uno \"città\" l'8"), QString::fromUtf8("Sistema-uno città l'8.csv")},
      {"Sistema 1.5", "Sistema 1.5.csv"},
      {"prova.CSV", "prova.csv"},
      {"a*b?c[d]", "a-b-c-d.csv"},
      {"C:\\dati<1>|2", "C--dati-1--2.csv"},
      {"~/casa", "casa.csv"},
      {" .nascosto. ", "nascosto.csv"},
      {"\"\"", "Sistema.csv"},
      {"", "Sistema.csv"},
      {QString(300, QChar(u'\u00e8')), QString(100, QChar(u'\u00e8')) + ".csv"},
  };
  for (const auto& [in, out] : names) EXPECT_EQ(verifica::NomeFileSuggerito(in), out) << in.toStdString();
}

}  // namespace
