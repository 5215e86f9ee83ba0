// Stages the database files of an unpacked backup as the client's restore does
// (StagedRestore::stage) into an installation, telling each step on its output ("step") before
// taking it and waiting for a word on its input: "go" goes on, "stop" has the stage's stop
// answer true from then on. A test kills it at a step of its choice. Exits 0 when the set was
// staged, 1 when not.
// kovstagesteps <program folder> <unpacked folder>

#include <mainwindow/DatabaseFiles.h>
#include <mainwindow/StagedRestore.h>

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <program folder> <unpacked folder>\n", argv[0]);
        return 2;
    }
    DatabaseFiles::setProgramFolder(QString::fromLocal8Bit(argv[1]));
    bool stopped = false;
    const bool staged = StagedRestore::stage(
        QString::fromLocal8Bit(argv[2]), [&stopped] { return stopped; },
        [&stopped] {
            std::fputs("step\n", stdout);
            std::fflush(stdout);
            char word[16];
            if (!std::fgets(word, sizeof word, stdin))
                std::exit(2);
            stopped = stopped || std::strcmp(word, "stop\n") == 0;
        });
    return staged ? 0 : 1;
}
