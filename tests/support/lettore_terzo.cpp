// A third program that reads a database in a loop while others hold or write
// it, as a shell in a loop does: each reading on a connection opened for it,
// waiting for no lock (a reading refused is counted, not waited out), a
// millisecond apart. It says "pronto" once its first reading is done, reads
// until its input closes (or the time given, in milliseconds, is over), then
// writes "letture <n> rifiutate <n> giornale <n>": the readings, those
// refused, and those beside which a journal stood.
//
//   lettore_terzo <file> [<sql>] [<ms>]
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "uso: lettore_terzo <file> [<sql>] [<ms>]\n");
    return 2;
  }
  const std::string file = argv[1];
  const std::string sql = argc > 2 ? argv[2] : "select count(*) from sqlite_master";
  const long limite = argc > 3 ? std::atol(argv[3]) : 600000;
  const std::string giornale = file + "-journal";
  std::atomic<bool> fine{false};
  std::thread ingresso([&fine] {
    char c;
    while (::read(STDIN_FILENO, &c, 1) > 0) {
    }
    fine = true;
  });
  ingresso.detach();
  long letture = 0, rifiutate = 0, conGiornale = 0;
  const auto inizio = std::chrono::steady_clock::now();
  bool detto = false;
  while (!fine && std::chrono::steady_clock::now() - inizio < std::chrono::milliseconds(limite)) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    ++letture;
    if (rc != SQLITE_OK) ++rifiutate;
    struct stat st {};
    if (::stat(giornale.c_str(), &st) == 0 && st.st_size > 0) ++conGiornale;
    if (!detto) {
      std::printf("pronto\n");
      std::fflush(stdout);
      detto = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::printf("letture %ld rifiutate %ld giornale %ld\n", letture, rifiutate, conGiornale);
  std::fflush(stdout);
  return 0;
}
