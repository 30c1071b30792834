/*
 * The constructor does the whole setup in order: it finds initdb and pg_ctl, hands the temporary
 * folder to nobody when run as root, creates the cluster, puts the password rules into
 * pg_hba.conf, picks a port and starts the server. Any failed step stores its reason in problem_
 * and returns with started_ still false, so a test checks Started() and then reads Problem() or
 * BinariesMissing(). Once the server runs, NewDatabase and NewPasswordDatabase go through Admin,
 * which connects over TCP as the superuser. Every command goes through Run, which puts asUser_ in
 * front of it.
 */
#pragma once
// A PostgreSQL server of the test's own: a new cluster in a temporary folder,
// listening on a free loopback port (127.0.0.1, and ::1 where the machine has
// it) and on a socket in that folder, with trust authentication for its
// superuser "tillora" and a password for the user kPasswordUser over TCP. As
// root it runs as the unprivileged user "nobody", as the server insists.
// Stopped with the object.
#include "tests/support/KassgateProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <pwd.h>
#include <unistd.h>

#include <string>

namespace tillora::test {

class PostgresServer {
public:
    PostgresServer() {
        EnsureApplication();
        const QString initdb = Program("initdb");
        pgCtl_ = Program("pg_ctl");
        // binariesMissing_ is set only here, so tests can tell a machine without the server
        // programs from a setup step that failed.
        if (initdb.isEmpty() || pgCtl_.isEmpty()) {
            problem_ = "the PostgreSQL server programs (initdb, pg_ctl) are not installed";
            binariesMissing_ = true;
            return;
        }
        if (!dir_.isValid()) {
            problem_ = "no temporary folder";
            return;
        }
        // The chown lets nobody create the data folder and the server log inside the temporary
        // folder, and asUser_ then puts runuser in front of every later Run.
        if (::geteuid() == 0) {
            const passwd* nobody = ::getpwnam("nobody");
            if (nobody == nullptr || ::chown(dir_.path().toLocal8Bit().constData(), nobody->pw_uid,
                                             nobody->pw_gid) != 0) {
                problem_ = "cannot hand the folder to the user nobody";
                return;
            }
            asUser_ = {"runuser", "-u", "nobody", "--"};
        }
        // On failure Run has already put the program's output into problem_.
        if (!Run(initdb, {"-D", DataDir(), "-U", "tillora", "--auth=trust", "--no-locale", "-E",
                          "UTF8", "--no-sync"}))
            return;
        // The first line that fits decides: the password user never gets trust.
        QFile hba(DataDir() + "/pg_hba.conf");
        if (!hba.open(QIODevice::ReadOnly)) {
            problem_ = "cannot read pg_hba.conf";
            return;
        }
        // The file is read whole and rewritten from the start, so the two scram-sha-256 lines, one
        // for IPv4 and one for IPv6, come before every rule initdb wrote.
        const QByteArray rules = hba.readAll();
        hba.close();
        if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            hba.write(QByteArray("host all ") + kPasswordUser + " 127.0.0.1/32 scram-sha-256\n" +
                      "host all " + kPasswordUser + " ::1/128 scram-sha-256\n" + rules) < 0) {
            problem_ = "cannot write pg_hba.conf";
            return;
        }
        hba.close();
        // pg_ctl -w -t 60 waits up to 60 seconds for the server to accept connections. -k puts the
        // socket in the temporary folder. fsync and full_page_writes are off because the cluster
        // is thrown away. started_ becomes true only when pg_ctl exits with code 0.
        port_ = FreePort();
        started_ =
            Run(pgCtl_, {"-D", DataDir(), "-l", dir_.filePath("server.log"), "-w", "-t", "60", "-o",
                         QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1,::1 -c "
                                        "fsync=off -c full_page_writes=off")
                             .arg(port_)
                             .arg(dir_.path()),
                         "start"});
    }
    // Immediate mode stops the server without a clean shutdown. A failure here only overwrites
    // problem_ and throws nothing.
    ~PostgresServer() {
        if (started_)
            Run(pgCtl_, {"-D", DataDir(), "-m", "immediate", "-w", "stop"});
    }
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    static constexpr const char* kPasswordUser = "tillora_pw";

    bool Started() const { return started_; }
    // The loopback address to reach the server by: "::1" when it listens
    // there, else "127.0.0.1".
    QString LoopbackHost() const {
        QFile log(dir_.filePath("server.log"));
        return log.open(QIODevice::ReadOnly) &&
                       log.readAll().contains("listening on IPv6 address \"::1\"")
                   ? "::1"
                   : "127.0.0.1";
    }
    // The server programs are not on this machine at all.
    bool BinariesMissing() const { return binariesMissing_; }
    const std::string& Problem() const { return problem_; }
    int Port() const { return port_; }
    QString SocketFolder() const { return dir_.path(); }

    // A new, empty database; its URL for the tool.
    std::string NewDatabase() {
        // databases_ counts up, so names run history1, history2 and so on, each unique within this
        // server. The URL has no password because initdb's trust rules admit tillora.
        const QString name = QStringLiteral("history%1").arg(++databases_);
        Admin({"CREATE DATABASE " + name});
        return QStringLiteral("postgresql://tillora@127.0.0.1:%1/%2")
            .arg(port_)
            .arg(name)
            .toStdString();
    }

    // kPasswordUser with `password`, owner of a new, empty database; the
    // database's name.
    QString NewPasswordDatabase(const QString& password) {
        const QString name = QStringLiteral("history%1").arg(++databases_);
        // The DO block creates the role only on the first call, so later calls just set a new
        // password. The statements run in order, and Admin throws on the first one that fails.
        Admin({QStringLiteral("DO $$BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = "
                              "'%1') THEN CREATE ROLE %1 LOGIN; END IF; END$$")
                   .arg(kPasswordUser),
               QStringLiteral("ALTER ROLE %1 PASSWORD '%2'").arg(kPasswordUser, password),
               QStringLiteral("CREATE DATABASE %1 OWNER %2").arg(name, kPasswordUser)});
        return name;
    }

private:
    // The inner scope destroys db and query before removeDatabase, because Qt warns when a named
    // connection is removed while still in use. The connection name is the same on every call. A
    // failure to open or to run a statement throws std::runtime_error.
    void Admin(const QStringList& statements) {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "test-postgres-admin");
            db.setHostName("127.0.0.1");
            db.setPort(port_);
            db.setUserName("tillora");
            db.setDatabaseName("postgres");
            if (!db.open())
                throw std::runtime_error("test server: " + db.lastError().text().toStdString());
            QSqlQuery query(db);
            for (const QString& sql : statements)
                if (!query.exec(sql))
                    throw std::runtime_error("test server: " +
                                             query.lastError().text().toStdString());
            db.close();
        }
        QSqlDatabase::removeDatabase("test-postgres-admin");
    }

    // Version folders are listed in ascending name order and each is prepended, so the last by
    // name is searched first: "15" and "16" give 16/bin, then 15/bin. If none has the program, the
    // search falls back to PATH.
    static QString Program(const QString& name) {
        QStringList folders;
        for (const QString& version :
             QDir("/usr/lib/postgresql").entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
            folders.prepend("/usr/lib/postgresql/" + version + "/bin");
        const QString found = QStandardPaths::findExecutable(name, folders);
        return found.isEmpty() ? QStandardPaths::findExecutable(name) : found;
    }

    QString DataDir() const { return dir_.filePath("data"); }

    // For example, under root the command line becomes runuser -u nobody -- pg_ctl and its
    // arguments. Merged channels put both stdout and stderr into problem_. A timeout, a crash and
    // a nonzero exit code all count as failure.
    bool Run(const QString& program, const QStringList& args) {
        QProcess process;
        const QStringList line = asUser_ + QStringList{program} + args;
        process.setProgram(line.front());
        process.setArguments(line.mid(1));
        process.setWorkingDirectory(dir_.path());
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start();
        if (!process.waitForFinished(kProcessWaitMs) ||
            process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            problem_ = (QFileInfo(program).fileName() + ": " + process.readAll()).toStdString();
            return false;
        }
        return true;
    }

    // Declared first, so dir_ is destroyed last, after the destructor body has stopped the server
    // that uses it.
    QTemporaryDir dir_;
    QString pgCtl_;
    QStringList asUser_;
    int port_ = 0;
    int databases_ = 0;
    bool started_ = false;
    bool binariesMissing_ = false;
    std::string problem_;
};

} // namespace tillora::test
