// tallyra-standin: the calculation server the program talks to in the demo and
// in the tests. Listens on 127.0.0.1 only.
#include "GuardedServer.h"
#include "Models.h"
#include "Standin.h"

#include "IniFile.h"

#include <httplib.h>

#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace {

void usage()
{
    std::cerr << "usage: tallyra-standin [--port N (0 picks a free one)] [--db FILE] [--seed-demo]\n"
                 "                       [--config FILE] [--log FILE] [--write-client-ini FILE]\n"
                 "                       [--test-hooks (tests may make resources fail)]\n"
                 "       tallyra-standin --dump-samples DIR\n";
}

} // namespace

int main(int argc, char **argv)
{
    // This port is used when --port is absent. With --port 0 the real port comes back from
    // BindLoopback and is what gets reported.
    int port = 1060;
    // The database path is relative to the working directory. An empty log or clientIni means that
    // step is skipped.
    std::string db = "standin.db", config, log, clientIni;
    bool seed = false, testHooks = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Returns the option's value and moves i past it. A value-taking option given as the last
        // argument prints usage and exits with status 2.
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                usage();
                std::exit(2);
            }
            return argv[++i];
        };
        // Each argument must match an option exactly. --dump-samples returns DumpSampleReplies'
        // status at once, so any later options are never read and no store or server is set up. An
        // unknown argument prints usage and returns 2.
        if (a == "--port")
            port = std::stoi(next());
        else if (a == "--db")
            db = next();
        else if (a == "--seed-demo")
            seed = true;
        else if (a == "--test-hooks")
            testHooks = true;
        else if (a == "--config")
            config = next();
        else if (a == "--log")
            log = next();
        else if (a == "--write-client-ini")
            clientIni = next();
        else if (a == "--dump-samples")
            return DumpSampleReplies(next());
        else {
            usage();
            return 2;
        }
    }
    QCoreApplication app(argc, argv); // the core library's Qt parts want one

    TStore store;
    std::string error;
    if (!store.Open(db, &error)) {
        std::cerr << "tallyra-standin: cannot open " << db << ": " << error << "\n";
        return 1;
    }
    TStandin standin(TStandinConfig::Read(config), store);
    if (!log.empty() && !standin.OpenLog(log, &error)) {
        std::cerr << "tallyra-standin: " << error << "\n";
        return 1;
    }
    standin.EnableTestHooks(testHooks);
    // Seeding happens after the store opens and before the server listens, so the demo data is in
    // place before any request can arrive.
    if (seed)
        standin.SeedDemo();

    TGuardedServer server;
    server.set_tcp_nodelay(true); // small replies go out at once, not after the peer's delayed ACK
    standin.Install(server);
    // The returned port, not the requested one, is what the ini file and the PORT line carry, so
    // --port 0 still gives callers a usable number. A value of zero or below means the bind
    // failed.
    const int bound = server.BindLoopback(port);
    if (bound <= 0) {
        std::cerr << "tallyra-standin: cannot listen on 127.0.0.1:" << port << "\n";
        return 1;
    }
    // This is written only once the bind has succeeded, because it needs the bound port.
    if (!clientIni.empty()) {
        // Points the program's settings at this server (the demo's set-up).
        TIniFile ini(QString::fromStdString(clientIni));
        ini.SetOwnerOnly(); // it holds the Basic pair
        ini.WriteString(QStringLiteral("Server"), QStringLiteral("Server"), QStringLiteral("http://127.0.0.1"));
        ini.WriteString(QStringLiteral("Server"), QStringLiteral("Port"), QString::number(bound));
        const auto &c = standin.Config();
        ini.WriteString(QStringLiteral("Deployment"), QStringLiteral("BasicUser"), QString::fromStdString(c.basicUser));
        ini.WriteString(QStringLiteral("Deployment"), QStringLiteral("BasicPassword"),
                        QString::fromStdString(c.basicPassword));
        ini.WriteString(QStringLiteral("Deployment"), QStringLiteral("ProductSuffix"),
                        QString::fromStdString(c.productSuffix));
        QString why;
        if (!ini.UpdateFile(&why)) {
            std::cerr << "tallyra-standin: cannot write " << clientIni << ": " << why.toStdString() << "\n";
            return 1;
        }
    }
    // The port is printed and flushed before listen_after_bind blocks, so a parent process reading
    // stdout learns it while the server runs. Without the flush the line could stay in the buffer.
    std::printf("PORT %d\n", bound);
    std::fflush(stdout);
    // This blocks while serving requests. The exit status is 0 when listening ends normally and 1
    // when it fails.
    return server.listen_after_bind() ? 0 : 1;
}
