// SPDX-License-Identifier: GPL-3.0-or-later
// The school's register: the lab's settings, a shared home, and a real
// PostgreSQL server (a private cluster) receiving the lab's races.
#include "labsettings.h"
#include "pgcluster.h"
#include "pq.h"
#include "race.h"
#include "recorder.h"
#include "register.h"
#include "registertest.h"
#include "registerwindow.h"
#include "school.h"
#include "schooltest.h"
#include "sender.h"
#include "server.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTcpServer>
#include <QTest>

#include <csignal>

using namespace std::chrono_literals;

namespace {
// Where this test program's lab and account settings live (set before Qt starts).
QString configRoot()
{
    static const QString root = [] {
        static QTemporaryDir dir;
        return dir.path();
    }();
    return root;
}
QString labFile()
{
    return configRoot() + "/lab/dieci/dieci.conf";
}
QString ownFile()
{
    return configRoot() + "/home/dieci/dieci.conf";
}

void writeSettings(const QString &path, const QString &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile::remove(path);
    if (!text.isNull())
        QVERIFY(putFile(path, text.toUtf8()));
}

// What the server holds: answers, distinct (race, seq) keys, races, races ended.
QString serverCounts(const PgCluster &pg, const QString &db)
{
    return pg.psql(db,
                   "SELECT (SELECT count(*) FROM dieci.answers) || '/' || (SELECT count(DISTINCT "
                   "(race, seq)) FROM dieci.answers) || '/' || (SELECT count(*) FROM "
                   "dieci.races) || '/' || (SELECT count(ending) FROM dieci.races)");
}

} // namespace

class TestSchool : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void readsConnectionStrings_data();
    void readsConnectionStrings();
    void printsWhatTheLabCanReach_data();
    void printsWhatTheLabCanReach();
    void teacherChoosesTls();
    void labSettingsAndTheAccountsOwn_data();
    void labSettingsAndTheAccountsOwn();
    void teachersServerIsKeptPrivate();
    void sharedHomeGetsAFilePerComputer_data();
    void sharedHomeGetsAFilePerComputer();

    void sharedHomeNewestSettingWins_data();
    void sharedHomeNewestSettingWins();

    void preparingTwiceKeepsThePasswords();
    void upgradesAnOlderServer();
    void verifyOnALabComputer_data();
    void verifyOnALabComputer();
    void childrensRoleCanOnlyAdd_data();
    void childrensRoleCanOnlyAdd();
    void badServerKeepsEverythingLocal_data();
    void badServerKeepsEverythingLocal();
    void serverStoppedMidRace();
    void senderKilledBetweenSendAndMark();
    void drillSendsItsRaceWithItsClass();
    void drillFindsHerRaceOnTheServer_data();
    void drillFindsHerRaceOnTheServer();
    void teacherReadsAndDeletesOnTheServer();
    void namesMendedOnTheServer();
    void exportFromTheServerAgreesWithTheRegister();
    void teachersWindowOnTheServer();
    void refusedRaceIsSetAside();
    void exitLetsGoOfASilentServer();

private:
    bool needServer();
    QString prepared(const QString &db, QString *teacher = nullptr);

    PgCluster m_pg;
    QString m_pgProblem;
    QString m_lab;     // the children's settings block of the database "scuola"
    QString m_teacher; // the teacher's
};

void TestSchool::initTestCase()
{
    if (!QFileInfo::exists(PgCluster::binDir() + "/initdb")) {
        m_pgProblem = "PostgreSQL 15 is not installed: the server's cases are skipped";
        return;
    }
    m_pgProblem = m_pg.start();
    QVERIFY2(m_pgProblem.isEmpty(), qPrintable(m_pgProblem));
    const registro::server::Prepared p =
        registro::server::prepare(m_pg.ownerConnInfo("scuola"), testLab(m_pg), {"3A", "4B"});
    QVERIFY2(p.error.isEmpty(), qPrintable(p.error));
    m_lab = p.labBlock;
    m_teacher = p.teacherBlock;
}

void TestSchool::cleanup()
{
    writeSettings(labFile(), {});
    writeSettings(ownFile(), {});
}

bool TestSchool::needServer()
{
    if (!m_pgProblem.isEmpty() || !m_pg.running())
        return false;
    return true;
}

// A fresh database prepared for dieci, with the classes the tests play in;
// its children's connection string, and the teacher's if asked.
QString TestSchool::prepared(const QString &db, QString *teacher)
{
    const registro::server::Prepared p =
        registro::server::prepare(m_pg.ownerConnInfo(db), testLab(m_pg), {"3A", "4B"});
    if (!p.error.isEmpty())
        qWarning("%s", qPrintable(p.error));
    if (teacher)
        *teacher = roleConnInfo(p.teacherBlock);
    return roleConnInfo(p.labBlock);
}

void TestSchool::printsWhatTheLabCanReach_data()
{
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QString>("address"); // host|port|tls
    QTest::addColumn<QString>("lab");     // the lab's string, or error:
    const QString tls = " sslmode=verify-full sslrootcert=/etc/xdg/dieci/server.crt";
    QTest::newRow("the socket, run as postgres on the server")
        << "host=/var/run/postgresql dbname=dieci user=postgres"
        << "|-1|1"
        << "error:--indirizzo";
    QTest::newRow("no host at all") << "dbname=dieci"
                                    << "|-1|1"
                                    << "error:socket locale";
    QTest::newRow("localhost") << "host=localhost dbname=dieci user=postgres password=x"
                               << "|-1|1"
                               << "error:--indirizzo";
    QTest::newRow("the lab's address given")
        << "host=/var/run/postgresql dbname=dieci user=postgres"
        << "server.scuola.lan|-1|1"
        << "host=server.scuola.lan dbname=dieci user=r password=p" + tls;
    QTest::newRow("a real host, the owner's options left behind")
        << "host=db.scuola port=5433 dbname=dieci user=postgres sslmode=require "
           "connect_timeout=1"
        << "|-1|1"
        << "host=db.scuola port=5433 dbname=dieci user=r password=p" + tls;
    QTest::newRow("this machine, asked for, without TLS")
        << "dbname=dieci"
        << "127.0.0.1|5433|0"
        << "host=127.0.0.1 port=5433 dbname=dieci user=r "
           "password=p";
}

void TestSchool::printsWhatTheLabCanReach()
{
    QFETCH(QString, owner);
    QFETCH(QString, address);
    QFETCH(QString, lab);
    const QStringList parts = address.split('|');
    const registro::server::LabAddress where{parts[0], parts[1].toInt(), parts[2] == "1"};
    QString why;
    const QString made = registro::server::labConnInfo(owner, where, "r", "p", &why);
    if (lab.startsWith("error:")) {
        QVERIFY2(made.isEmpty() && why.contains(lab.mid(6)), qPrintable(why));
        // Nothing is made on the server before the blocks are known to work.
        QVERIFY(registro::server::prepare(owner, where).error.contains(lab.mid(6)));
    } else {
        QCOMPARE(why, QString());
        QCOMPARE(made, lab);
    }
}

// The teacher's dialog: her tick replaces whatever the string said of TLS.
void TestSchool::teacherChoosesTls()
{
    using namespace registro::server;
    const ConnInfo typed =
        parseConnInfo("host=db port=5433 sslmode=require sslrootcert=/x connect_timeout=2");
    QCOMPARE(connInfoText(withTls(typed, true)),
             QString("host=db port=5433 connect_timeout=2 sslmode=verify-full "
                     "sslrootcert=/etc/xdg/dieci/server.crt"));
    QVERIFY(verifiesTls(withTls(typed, true)));
    QCOMPARE(connInfoText(withTls(typed, false)), QString("host=db port=5433 connect_timeout=2"));
}

void TestSchool::readsConnectionStrings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("parts"); // host|port|dbname|user|password|options, or error:
    QTest::newRow("plain") << "host=db.scuola port=5433 dbname=dieci user=docenti password=x"
                           << "db.scuola|5433|dieci|docenti|x|";
    QTest::newRow("quoted, escaped, options")
        << "  host = 10.0.0.5 password='a b\\'c' sslmode=require connect_timeout=1 "
        << "10.0.0.5|-1|||a b'c|sslmode=require connect_timeout=1";
    QTest::newRow("uri") << "postgresql://ada:p%40ss@server:6000/scuola?sslmode=require"
                         << "server|6000|scuola|ada|p@ss|sslmode=require";
    QTest::newRow("no equals") << "host"
                               << "error:manca '='";
    QTest::newRow("open quote") << "password='abc"
                                << "error:apice non chiuso";
    QTest::newRow("bad port") << "port=ottanta"
                              << "error:porta non valida";
    QTest::newRow("semicolon") << "sslmode='re;quire'"
                               << "error:contiene ';'";
}

void TestSchool::readsConnectionStrings()
{
    QFETCH(QString, text);
    QFETCH(QString, parts);
    const registro::server::ConnInfo info = registro::server::parseConnInfo(text);
    if (parts.startsWith("error:")) {
        QVERIFY2(info.error.contains(parts.mid(6)), qPrintable(info.error));
        return;
    }
    QCOMPARE(info.error, QString());
    QCOMPARE(QStringList({info.host, QString::number(info.port), info.dbname, info.user,
                          info.password, info.options.join(' ')})
                 .join('|'),
             parts);
    // Written back, it reads the same.
    const registro::server::ConnInfo again =
        registro::server::parseConnInfo(registro::server::connInfoText(info));
    QCOMPARE(again.password, info.password);
    QCOMPARE(again.options, info.options);
}

void TestSchool::labSettingsAndTheAccountsOwn_data()
{
    QTest::addColumn<QString>("lab");
    QTest::addColumn<QString>("own");
    QTest::addColumn<QString>("expected"); // attivo|classe|server|own server|sounds|problems|aids
    const QString login = platform::loginName();
    QTest::newRow("none") << QString() << QString() << "0|" + login + "|||0|0|00";
    QTest::newRow("lab only")
        << "[registro]\nattivo=true\nclasse=3A\nserver=\"host=s user=alunni\"\n"
           "[suoni]\ncartella=/srv/suoni\n"
        << QString() << "1|3A|host=s user=alunni||/srv/suoni|0|00";
    QTest::newRow("the account's file wins, key by key")
        << "[registro]\nattivo=true\nclasse=3A\nserver=\"host=s user=alunni\"\n"
        << "[registro]\nclasse=4B\nserver=\"host=s user=docenti\"\n"
        << "1|4B|host=s user=docenti|host=s user=docenti|0|0|00";
    QTest::newRow("malformed lab file is ignored")
        << "[registro\nattivo=true\nclasse=3A\n=\xff" << QString() << "0|" + login + "|||0|1|00";
    QTest::newRow("malformed own file, the lab's stands") << "[registro]\nclasse=3A\n"
                                                          << "[registro\nclasse=4B\n"
                                                          << "0|3A|||0|1|00";
    QTest::newRow("aids for the lab, one turned off by the account")
        << "[aiuti]\nvoce=sì\ncontrasto=sì\n"
        << "[aiuti]\ncontrasto=no\n"
        << "0|" + login + "|||0|0|10";
    // A desktop's own folder first in XDG_CONFIG_DIRS (Plasma's kdedefaults):
    // the lab's file behind it still counts, under what the first one says.
    QTest::newRow("behind a desktop's folder")
        << "[registro]\nattivo=true\nclasse=3A\nserver=\"host=s user=alunni\"\n"
        << QString() << "1|4C|host=s user=alunni||0|0|00";
}

void TestSchool::labSettingsAndTheAccountsOwn()
{
    QFETCH(QString, lab);
    QFETCH(QString, own);
    QFETCH(QString, expected);
    // QSettings keeps files it read: each case's files differ in size too.
    const QString pad = "\n#" + QString(QTest::currentDataTag()).replace(' ', '_') + "\n";
    writeSettings(labFile(), lab.isNull() ? lab : lab + pad);
    writeSettings(ownFile(), own.isNull() ? own : own + pad);
    const QByteArray labDirs = qgetenv("XDG_CONFIG_DIRS");
    const QString desktop = configRoot() + "/kdedefaults";
    if (QByteArray(QTest::currentDataTag()).startsWith("behind")) {
        writeSettings(desktop + "/dieci/dieci.conf", "[registro]\nclasse=4C\n");
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(desktop) + ':' + labDirs);
    }
    const auto restore = qScopeGuard([&] { qputenv("XDG_CONFIG_DIRS", labDirs); });
    StderrCapture err;
    const platform::LabSettings s = platform::readLabSettings();
    const QString said = err.text();
    QCOMPARE(QStringList({QString::number(s.recordAlways), s.className, s.server, s.ownServer,
                          s.soundFolder.isEmpty() ? "0" : s.soundFolder,
                          QString::number(s.problems.size()),
                          QString::number(s.voice) + QString::number(s.contrast)})
                 .join('|'),
             expected);
    for (const QString &problem : s.problems)
        QVERIFY2(problem.contains("impostazioni ignorate"), qPrintable(problem));
    // Said once a run on standard error, not at every race.
    if (!s.problems.isEmpty()) {
        QVERIFY2(said.contains(s.problems.first()), qPrintable(said));
        StderrCapture again;
        platform::readLabSettings();
        QCOMPARE(again.text(), QByteArray());
    }
}

void TestSchool::teachersServerIsKeptPrivate()
{
    // Her other settings stay; the password is readable by her account alone.
    writeSettings(ownFile(), "[registro]\nclasse=4B\n");
    QFile::setPermissions(ownFile(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    const QString conninfo = "host=server dbname=scuola user=docenti password='a b'";
    QCOMPARE(platform::storeOwnServer(conninfo), QString());
    QCOMPARE(QFileInfo(ownFile()).permissions() & (QFile::ReadGroup | QFile::ReadOther),
             QFile::Permissions());
    const platform::LabSettings s = platform::readLabSettings();
    QCOMPARE(s.ownServer, conninfo);
    QCOMPARE(s.className, QString("4B"));
    // A file it cannot read is not overwritten with the server alone.
    writeSettings(ownFile(), "[registro\nclasse=4B\n");
    QVERIFY(platform::storeOwnServer(conninfo).contains("file non valido"));
    QCOMPARE(fileBytes(ownFile()), QByteArray("[registro\nclasse=4B\n"));
}

void TestSchool::sharedHomeGetsAFilePerComputer_data()
{
    QTest::addColumn<quint32>("fileSystem");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("journal");
    QTest::newRow("local disk") << quint32(0xef53) << "registro.sqlite"
                                << "wal";
    QTest::newRow("NFS") << quint32(0x6969) << "registro-pc-01.sqlite"
                         << "delete";
    QTest::newRow("SMB2") << quint32(0xfe534d42) << "registro-pc-01.sqlite"
                          << "delete";
    QTest::newRow("CIFS") << quint32(0xff534d42) << "registro-pc-01.sqlite"
                          << "delete";
    QTest::newRow("SSHFS (FUSE)") << quint32(0x65735546) << "registro-pc-01.sqlite"
                                  << "delete";
}

void TestSchool::sharedHomeGetsAFilePerComputer()
{
    QFETCH(quint32, fileSystem);
    QFETCH(QString, file);
    QFETCH(QString, journal);
    // The lab turned recording on: no --attiva on this account.
    writeSettings(labFile(), "[registro]\nattivo=true\nclasse=3A\n# " + file + "\n");
    Race race;
    race.fake.fileSystem = fileSystem;
    QVERIFY(race.start());
    race.answer(QString::number(10 - race.caption("lblNum1").toInt()));
    race.window().cmdExit()->click();
    QCOMPARE(QDir(race.fake.data).entryList({"registro*"}, QDir::Files), QStringList{file});
    const QString path = race.fake.data + '/' + file;
    QCOMPARE(ask(path, "PRAGMA journal_mode"), journal);
    QCOMPARE(ask(path, "SELECT class, ending, (SELECT count(*) FROM answers) FROM races"),
             QString("3A|uscita|1"));
    QCOMPARE(registro::registersIn(race.fake.data + '/'), QStringList{path});
    // The teacher reads every computer's file of the account together.
    const QString other = race.fake.data + "/registro-pc-02.sqlite";
    QVERIFY(QFile::copy(path, other));
    QCOMPARE(registro::registersIn(race.fake.data + '/').size(), 2);
    QVERIFY(registro::registersIn(race.fake.data + '/').contains(other));
}

void TestSchool::sharedHomeNewestSettingWins_data()
{
    // When the teacher set Ada's race in this computer's file and in another's.
    QTest::addColumn<QString>("here");
    QTest::addColumn<QString>("there");
    QTest::addColumn<QString>("clock");
    QTest::newRow("set last on the other computer") << "2026-12-01"
                                                    << "2026-12-02"
                                                    << "00:02:00";
    QTest::newRow("set last here") << "2026-12-03"
                                   << "2026-12-02"
                                   << "00:03:00";
    QTest::newRow("an older file without the date") << "2026-12-01"
                                                    << ""
                                                    << "00:03:00";
}

void TestSchool::sharedHomeNewestSettingWins()
{
    QFETCH(QString, here);
    QFETCH(QString, there);
    QFETCH(QString, clock);
    Race race("Ada");
    race.fake.fileSystem = 0x6969;
    const QString mine = race.fake.data + "/registro-pc-01.sqlite";
    const QString other = race.fake.data + "/registro-pc-02.sqlite";
    const std::pair<QString, int> files[] = {{mine, 3}, {other, 2}};
    for (const auto &[path, minutes] : files) {
        registro::Register reg = registro::Register::create(path);
        QVERIFY2(reg.isOpen(), qPrintable(reg.problem()));
        QCOMPARE(reg.setAdaptation("ada", {minutes, false}), QString());
        const QString when = path == mine ? here : there;
        QSqlQuery set(reg.database());
        QVERIFY(set.exec(when.isEmpty() ? QString("UPDATE adaptations SET changed = NULL")
                                        : "UPDATE adaptations SET changed = '" + when + "'"));
    }
    QVERIFY(race.start());
    QCOMPARE(race.caption("lblconto"), clock);
    race.window().cmdExit()->click(); // her race is in the file once it ends
    // The teacher's window, reading both files, shows the same setting.
    QStringList problems;
    const QList<registro::Child> klass =
        registro::loadClass(registro::registersIn(race.fake.data + '/'), &problems);
    QCOMPARE(problems, QStringList());
    QCOMPARE(klass.size(), 1);
    QCOMPARE(klass[0].settings.minutes, clock.mid(3, 2).toInt());
}

void TestSchool::preparingTwiceKeepsThePasswords()
{
    if (!needServer())
        QSKIP(qPrintable(m_pgProblem));
    QVERIFY(m_lab.startsWith("[registro]\nattivo=true\nserver=\""));
    // Run again, it declares one more class and keeps the passwords, of
    // which the server has no copy: the lines printed the first time hold.
    const registro::server::Prepared again =
        registro::server::prepare(m_pg.ownerConnInfo("scuola"), testLab(m_pg), {" 5C "});
    QCOMPARE(again.error, QString());
    QVERIFY(again.passwordsKept);
    QCOMPARE(again.classes, QStringList({"3A", "4B", "5C"}));
    QCOMPARE(m_pg.psql("scuola", "SELECT count(*) FROM pg_catalog.pg_tables WHERE schemaname = "
                                 "'dieci' AND tablename = 'passwords'"),
             QString("0"));
    // The printed blocks, pasted into the two files, are read back whole.
    writeSettings(labFile(), m_lab);
    writeSettings(ownFile(), m_teacher);
    const platform::LabSettings s = platform::readLabSettings();
    QVERIFY(s.recordAlways);
    QCOMPARE(s.ownServer, roleConnInfo(m_teacher));
    for (const QString &conninfo : {roleConnInfo(m_lab), s.ownServer})
        QCOMPARE(registro::server::Pq::open(conninfo)->error(), QString());
    // A server that logs every statement of its owner never learns a password.
    m_pg.psql("postgres", "ALTER ROLE postgres SET log_statement = 'ddl'");
    const registro::server::Prepared logged =
        registro::server::prepare(m_pg.ownerConnInfo("registrata"), testLab(m_pg));
    m_pg.psql("postgres", "ALTER ROLE postgres RESET log_statement");
    const QString password =
        registro::server::parseConnInfo(roleConnInfo(logged.labBlock)).password;
    QVERIFY(!password.isEmpty());
    const QByteArray log = fileBytes(m_pg.logPath());
    QVERIFY(log.contains("CREATE ROLE \"registrata_alunni\" LOGIN NOINHERIT PASSWORD 'SCRAM"));
    QVERIFY(!log.contains(password.toUtf8()));
    // A database without the setup says what to do.
    m_pg.ownerConnInfo("vuoto");
    const QString bare = roleConnInfo(m_teacher).replace("dbname=scuola", "dbname=vuoto");
    QVERIFY(registro::server::Pq::open(bare)->error().contains("--prepara-server"));
}

// The first version kept the passwords in clear and took races of any class:
// its classes become the school's, and the passwords leave the database.
void TestSchool::upgradesAnOlderServer()
{
    if (!needServer())
        QSKIP(qPrintable(m_pgProblem));
    prepared("vecchia");
    const QString older =
        m_pg.psql("vecchia", "CREATE TABLE dieci.passwords (role text PRIMARY KEY, password "
                             "text); INSERT INTO dieci.passwords VALUES ('vecchia_alunni', "
                             "'in chiaro'); INSERT INTO dieci.races (id, class, child, name, "
                             "started) VALUES (gen_random_uuid(), '2C', 'ugo', 'Ugo', now()); "
                             "UPDATE dieci.info SET value = '1' WHERE key = 'version'");
    QVERIFY2(!older.contains("ERROR"), qPrintable(older));
    const registro::server::Prepared p =
        registro::server::prepare(m_pg.ownerConnInfo("vecchia"), testLab(m_pg));
    QCOMPARE(p.error, QString());
    QCOMPARE(p.classes, QStringList({"2C", "3A", "4B"}));
    // A limit the school raised by hand stays.
    QVERIFY(
        !m_pg.psql("vecchia", "ALTER ROLE vecchia_alunni CONNECTION LIMIT 120").contains("ERROR"));
    QCOMPARE(registro::server::prepare(m_pg.ownerConnInfo("vecchia"), testLab(m_pg)).error,
             QString());
    QCOMPARE(m_pg.psql("vecchia", "SELECT to_regclass('dieci.passwords') IS NULL, value FROM "
                                  "dieci.info WHERE key = 'version'"),
             QString("t|%1").arg(registro::server::ServerVersion));
    QCOMPARE(
        m_pg.psql("vecchia", "SELECT rolconnlimit FROM pg_roles WHERE rolname = 'vecchia_alunni'"),
        QString("120"));
}

void TestSchool::verifyOnALabComputer_data()
{
    QTest::addColumn<QString>("change"); // to the lab's connection string
    QTest::addColumn<QStringList>("said");
    QTest::newRow("no TLS") << QString()
                            << QStringList{
                                   "ok: il server risponde", "ok: il ruolo può aggiungere gare",
                                   "DA SISTEMARE: il certificato del server non è controllato",
                                   "aspettano di partire 1 gare", "Da sistemare: 1."};
    QTest::newRow("wrong password")
        << "password=sbagliata"
        << QStringList{"DA SISTEMARE: il server non risponde", "password=…", "Da sistemare: 1."};
}

// What the IT person runs on a lab computer: each line says what is well and
// what is not, the exit status whether all is, and no password is shown.
void TestSchool::verifyOnALabComputer()
{
    if (!needServer())
        QSKIP(qPrintable(m_pgProblem));
    QFETCH(QString, change);
    QFETCH(QStringList, said);
    QString lab = m_lab;
    const QString password = lab.section("password=", 1).section(' ', 0, 0);
    if (!change.isEmpty())
        lab.replace("password=" + password, change);
    writeSettings(labFile(), lab + "classe=3A\n");
    writeSettings(ownFile(), {});
    QTemporaryDir data;
    recordRace(data.path() + "/dieci/registro.sqlite", "Ada", "3A", 2);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", data.path());
    p.setProcessEnvironment(env);
    p.start(DIECI_REGISTRO, {"--verifica"});
    QVERIFY(p.waitForFinished(60000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    QCOMPARE(p.exitCode(), 1);
    for (const QString &line : said)
        QVERIFY2(out.contains(line), qPrintable(out));
    QVERIFY2(out.contains("impostazioni lette da " + labFile()), qPrintable(out));
    QVERIFY2(!out.contains(password), qPrintable(out));
}

void TestSchool::childrensRoleCanOnlyAdd_data()
{
    QTest::addColumn<QString>("sql");
    QTest::newRow("read races") << "SELECT name FROM dieci.races";
    QTest::newRow("read answers") << "SELECT count(*) FROM dieci.answers";
    QTest::newRow("delete") << "DELETE FROM dieci.races";
    QTest::newRow("change") << "UPDATE dieci.answers SET correct = true";
    QTest::newRow("insert around the functions")
        << "INSERT INTO dieci.races (id, class, child, name, started) VALUES "
           "(gen_random_uuid(), '3A', 'x', 'x', now())";
}

void TestSchool::childrensRoleCanOnlyAdd()
{
    if (!needServer())
        QSKIP(qPrintable(m_pgProblem));
    QFETCH(QString, sql);
    const QString conninfo = roleConnInfo(m_lab);
    const auto children = registro::server::Pq::open(conninfo);
    QCOMPARE(children->error(), QString());
    const QString refused = children->exec(sql.toUtf8().constData()).why;
    QVERIFY2(refused.contains("permission denied"), qPrintable(refused));
    // What it may do: add.
    const QString added = children->exec("SELECT dieci.add_races('[]')").why;
    QVERIFY2(added.isEmpty(), qPrintable(added));
    // Nor can an export be made with it, and no file is left behind.
    QTemporaryDir tmp;
    const QString csv = tmp.path() + "/classe.csv";
    const QString why = registro::server::exportCsv(conninfo, csv, {}, {});
    QVERIFY2(why.startsWith(csv + ": server:") && why.contains("permission denied"),
             qPrintable(why));
    QVERIFY(!QFileInfo::exists(csv));
}

void TestSchool::badServerKeepsEverythingLocal_data()
{
    QTest::addColumn<QString>("change"); // applied to the children's connection string
    QTest::addColumn<QString>("said");   // Italian first, the server's own words after
    QTest::newRow("wrong password") << "password=sbagliata"
                                    << "password sbagliata (* password authentication failed";
    QTest::newRow("nobody on the port") << "port=1"
                                        << "nessun server in ascolto * Connection refused";
    QTest::newRow("unknown host") << "host=dieci.invalid"
                                  << "nome del server sconosciuto (*dieci.invalid";
    QTest::newRow("TLS required, not offered") << "sslmode=require"
                                               << "connessione cifrata (* SSL";
    QTest::newRow("no tables") << "dbname=vuoto"
                               << "--prepara-server";
    QTest::newRow("tables of a newer dieci") << "dbname=futuro"
                                             << "più recente";
}

void TestSchool::badServerKeepsEverythingLocal()
{
    if (!needServer())
        QSKIP(qPrintable(m_pgProblem));
    QFETCH(QString, change);
    QFETCH(QString, said);
    m_pg.ownerConnInfo("vuoto");
    QString base = roleConnInfo(m_lab);
    if (change == "dbname=futuro") {
        base = prepared("futuro");
        m_pg.psql("futuro", "UPDATE dieci.info SET value = '99' WHERE key = 'version'");
    }
    registro::server::ConnInfo info = registro::server::parseConnInfo(base);
    const QString key = change.section('=', 0, 0), value = change.section('=', 1);
    if (key == "password")
        info.password = value;
    else if (key == "host")
        info.host = value;
    else if (key == "port")
        info.port = value.toInt();
    else if (key == "dbname")
        info.dbname = value;
    else
        info.options << change;
    QTemporaryDir tmp;
    const QString path = tmp.path() + "/registro.sqlite";
    recordRace(path, "Ada", "3A", 3);
    StderrCapture err;
    {
        registro::Sender sender(path, registro::server::connInfoText(info), "pc-01");
        QVERIFY(!sender.sendNow(30s));
        QVERIFY(!sender.sendNow(30s));
        QVERIFY(!sender.finish(30s));
        QVERIFY(!sender.letGo());
    }
    const QStringList lines = QString::fromUtf8(err.text()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1); // once, however many tries
    QVERIFY2(
        lines[0].startsWith("dieci: server della scuola: ") &&
            lines[0].contains(QRegularExpression(QRegularExpression::wildcardToRegularExpression(
                said, QRegularExpression::UnanchoredWildcardConversion))),
        qPrintable(lines[0]));
    QCOMPARE(ask(path, "SELECT sum(sent), count(*) FROM races"), QString("0|1"));
    QCOMPARE(ask(path, "SELECT sum(sent), count(*) FROM answers"), QString("0|3"));
}

void TestSchool::serverStoppedMidRace()
{
    if (!needServer())
        QSKIP(qPrintable(m_pgProblem));
    const QString conninfo = prepared("fermato");
    QTemporaryDir tmp;
    const QString path = tmp.path() + "/registro.sqlite";
    auto sender = std::make_unique<registro::Sender>(path, conninfo, "pc-01");
    registro::RecorderOptions options;
    options.className = "3A";
    options.create = true;
    options.written = [&sender] { sender->poke(); };
    registro::RaceRecorder race(path, QDateTime(QDate(2026, 12, 7), QTime(9, 0)), "Ada", {},
                                std::move(options));
    const auto answer = [&race](int i) {
        race.answer(QDateTime(QDate(2026, 12, 7), QTime(9, 0, i)), 3, "7", true, 800);
    };
    for (int i = 1; i <= 5; ++i)
        answer(i);
    QTRY_VERIFY(sender->sendNow(30s) &&
                m_pg.psql("fermato", "SELECT count(*) FROM dieci.answers") == "5");
    StderrCapture err; // before the stop: a round may fail at once
    QVERIFY(m_pg.stop());
    for (int i = 6; i <= 12; ++i)
        answer(i);
    race.end(registro::Ending::Clock, false);
    QVERIFY(!sender->sendNow(30s)); // the race went on; its answers wait locally
    QCOMPARE(ask(path, "SELECT count(*) FROM answers WHERE sent = 0"), QString("7"));
    QCOMPARE(m_pg.startServerAgain(), QString());
    QVERIFY(sender->sendNow(30s));
    sender.reset();
    QCOMPARE(serverCounts(m_pg, "fermato"), QString("12/12/1/1"));
    QCOMPARE(ask(path, "SELECT count(*) FROM answers WHERE sent = 0"), QString("0"));
    QCOMPARE(ask(path, "SELECT sent FROM races"), QString("2"));
    const QString said = QString::fromUtf8(err.text());
    QVERIFY2(said.count("server della scuola") == 1, qPrintable("[" + said + "]"));
}

void TestSchool::senderKilledBetweenSendAndMark()
{
    if (!needServer())
        QSKIP(qPrintable(m_pgProblem));
    const QString conninfo = prepared("ucciso");
    QTemporaryDir tmp;
    const QString path = tmp.path() + "/registro.sqlite";
    recordRace(path, "Bea", "3A", 8);
    // The race goes first, on its own; then its answers, killed before marking.
    for (const char *step : {"consegnato 1", "consegnato 8"}) {
        QProcess helper;
        helper.start(SENDHELPER, {path, conninfo});
        QVERIFY(helper.waitForReadyRead(30000));
        QCOMPARE(helper.readLine().trimmed(), QByteArray(step));
        helper.kill(); // SIGKILL
        QVERIFY(helper.waitForFinished(30000));
        if (QByteArray(step) == "consegnato 1")
            // Nothing was marked: the helper sends the race again, to no effect.
            QCOMPARE(ask(path, "SELECT sent FROM races"), QString("0"));
        QSqlQuery(registro::Register::open(path, registro::Access::ReadWrite).database())
            .exec("UPDATE races SET sent = 2");
    }
    QCOMPARE(ask(path, "SELECT count(*) FROM answers WHERE sent = 0"), QString("8"));
    QCOMPARE(serverCounts(m_pg, "ucciso"), QString("8/8/1/1"));
    registro::Sender next(path, conninfo, "pc-01");
    QVERIFY(next.sendNow(30s));
    QCOMPARE(serverCounts(m_pg, "ucciso"), QString("8/8/1/1"));
    QCOMPARE(ask(path, "SELECT count(*) FROM answers WHERE sent = 0"), QString("0"));
}

void TestSchool::drillSendsItsRaceWithItsClass()
{
    if (!needServer())
        QSKIP(qPrintable(m_pgProblem));
    const QString conninfo = prepared("drill");
    writeSettings(labFile(), "[registro]\nattivo=true\nclasse=3A\nserver=\"" + conninfo + "\"\n");
    Race race("Carla");
    race.fake.fileSystem = 0x6969; // a home on NFS
    QVERIFY(race.start());
    for (int i = 0; i < 3; ++i) {
        race.answer(QString::number(10 - race.caption("lblNum1").toInt()));
        race.next();
    }
    // The lab's class changes after the race: the race keeps its own.
    writeSettings(labFile(), "[registro]\nattivo=true\nclasse=4B\nserver=\"" + conninfo + "\"\n");
    race.window().cmdExit()->click(); // its end gives the sender its last chance
    QCOMPARE(race.fake.endStatus, std::optional(0));
    QCOMPARE(m_pg.psql("drill", "SELECT class, name, computer, ending FROM dieci.races"),
             QString("3A|Carla|pc-01|uscita"));
    QCOMPARE(serverCounts(m_pg, "drill"), QString("3/3/1/1"));
    QCOMPARE(ask(race.fake.data + "/registro-pc-01.sqlite",
                 "SELECT count(*) FROM answers WHERE sent = 0"),
             QString("0"));
}

// A server prepared before the aids of a learning plan, database %1.
const QString WithoutAids = QStringLiteral(
    "DROP FUNCTION dieci.race_settings(text, text); ALTER TABLE dieci.child_settings DROP COLUMN "
    "voice, DROP COLUMN contrast; CREATE FUNCTION dieci.race_settings(class text, child text) "
    "RETURNS TABLE (minutes integer, practice boolean) LANGUAGE sql SECURITY DEFINER AS $$ "
    "SELECT minutes, practice FROM dieci.child_settings WHERE class = $1 AND child = $2 $$; "
    "GRANT EXECUTE ON FUNCTION dieci.race_settings(text, text) TO %1_alunni");

void TestSchool::drillFindsHerRaceOnTheServer_data()
{
    QTest::addColumn<QString>("server"); // what the server holds, or how it fails
    QTest::addColumn<QString>("clock");
    QTest::addColumn<bool>("said"); // a line on stderr
    QTest::addColumn<bool>("aids"); // her race read aloud, in high contrast
    QTest::newRow("set on the server") << "4 minuti"
                                       << "00:04:00" << false << true;
    QTest::newRow("set in another class only") << "4B"
                                               << "00:03:00" << false << false;
    QTest::newRow("server refuses") << "password"
                                    << "00:03:00" << true << false;
    QTest::newRow("server older than settings") << "vecchio"
                                                << "00:03:00" << false << false;
    QTest::newRow("server older than the aids") << "senza aiuti"
                                                << "00:04:00" << false << false;
}

// The lab's computer asks for the race of the child about to play; what her
// teacher set there outweighs this computer's, which stays for when the
// server has nothing or cannot answer.
void TestSchool::drillFindsHerRaceOnTheServer()
{
    if (!needServer())
        QSKIP(qPrintable(m_pgProblem));
    QFETCH(QString, server);
    QFETCH(QString, clock);
    QFETCH(bool, said);
    QFETCH(bool, aids);
    QString teacher;
    static int row = 0; // a database each: a second set-up prints no passwords
    const QString db = QStringLiteral("impostazioni%1").arg(++row);
    registro::server::ConnInfo children = registro::server::parseConnInfo(prepared(db, &teacher));
    const auto teaching = registro::server::Pq::open(teacher);
    QCOMPARE(registro::server::setRace(*teaching, server == "4B" ? "4B" : "3A", " DORA",
                                       {4, false, true, true}),
             QString());
    if (server == "senza aiuti")
        m_pg.psql(db, WithoutAids.arg(db));
    if (server == "password")
        children.password = "sbagliata";
    if (server == "vecchio") {
        m_pg.psql(db, "DROP FUNCTION dieci.race_settings(text, text); DROP TABLE "
                      "dieci.child_settings");
        // Her teacher is told what to run, and the class is still read.
        QVERIFY(registro::server::setRace(*teaching, "3A", "Dora", {2, false})
                    .contains("dieci-registro --prepara-server"));
        QString why;
        registro::server::loadClass(*teaching, "3A", &why);
        QCOMPARE(why, QString());
    }
    writeSettings(labFile(), "[registro]\nclasse=3A\nserver=\"" +
                                 registro::server::connInfoText(children) + "\"\n");
    Race race("Dora");
    const QString local = registro::registerPath(race.fake.data + u'/');
    QVERIFY(registro::Register::create(local).isOpen());
    QCOMPARE(registro::Register::open(local, registro::Access::ReadWrite)
                 .setAdaptation("dora", {3, false}),
             QString());
    StderrCapture err;
    QVERIFY(race.start());
    QCOMPARE(race.caption("lblconto"), clock);
    const QByteArray lines = err.text();
    QVERIFY2(lines.contains("vale la gara di questo computer") == said, lines.constData());
    QCOMPARE(race.fake.spoken.isEmpty(), !aids);
    QCOMPARE(race.window().label("lblMessage")->palette().color(QPalette::WindowText) ==
                 QColor(0xFFA0A0),
             aids);
}

void TestSchool::teacherReadsAndDeletesOnTheServer()
{
    if (!needServer())
        QSKIP(qPrintable(m_pgProblem));
    QString teacher;
    const QString children = prepared("classi", &teacher);
    QTemporaryDir tmp;
    const QString path = tmp.path() + "/registro.sqlite";
    recordRace(path, "Ada", "3A", 8);
    recordRace(path, " ada ", "3A", 4, false);
    recordRace(path, "Bea", "3A", 2);
    recordRace(path, "Ada", "4B", 1);
    registro::Sender(path, children, "pc-01").sendNow(30s);
    {
        const auto reading = registro::server::Pq::open(teacher);
        QCOMPARE(reading->error(), QString());
        registro::server::Pq &db = *reading;
        QString why;
        QStringList seen;
        for (const auto &c : registro::server::classes(db, &why))
            seen << QStringLiteral("%1:%2:%3").arg(c.name).arg(c.children).arg(c.races);
        QCOMPARE(why, QString());
        QCOMPARE(seen, QStringList({"3A:2:3", "4B:1:1"}));
        const QList<registro::Child> klass = registro::server::loadClass(db, "3A", &why);
        QCOMPARE(klass.size(), 2);
        QCOMPARE(klass[0].name, QString("ada")); // as often as "Ada", and later
        QCOMPARE(klass[0].races.size(), 2);
        // Counted by the server from the answers (every fourth is wrong).
        QCOMPARE(klass[0].races[0].right, 6);
        QCOMPARE(klass[0].races[0].wrong, 2);
        QCOMPARE(klass[0].races[1].ending, QString(registro::Interrupted));
        // Of her answers, only what judges her facts comes over: 12 here, all of them.
        QCOMPARE(klass[0].answers.size(), 12);
        QCOMPARE(registro::knowledgeOf(klass[0].answers, 2).answers, 2);
        QCOMPARE(registro::server::deleteChild(db, "3A", "ada", &why), 2);
        QCOMPARE(registro::server::deleteChild(db, "3A", "ada", &why), 0);
    }
    // A computer that sends her races again (its marks were lost) adds nothing.
    QSqlQuery(registro::Register::open(path, registro::Access::ReadWrite).database())
        .exec("UPDATE races SET sent = 0");
    QVERIFY(registro::Sender(path, children, "pc-01").sendNow(30s));
    QCOMPARE(m_pg.psql("classi", "SELECT class || ':' || name FROM dieci.races ORDER BY 1"),
             QString("3A:Bea\n4B:Ada"));
}

// A name mended on the server holds for every computer of the lab: a race
// still typed the old way, sent later, lands under the new name, and the
// race her teacher set follows her.
void TestSchool::namesMendedOnTheServer()
{
    if (!needServer())
        QSKIP(qPrintable(m_pgProblem));
    QString teacher;
    const QString children = prepared("nomi", &teacher);
    QTemporaryDir tmp;
    const QString path = tmp.path() + "/registro.sqlite";
    recordRace(path, "Giula", "3A", 3);
    recordRace(path, "Bea", "3A", 2);
    QVERIFY(registro::Sender(path, children, "pc-01").sendNow(30s));
    const auto db = registro::server::Pq::open(teacher);
    QCOMPARE(registro::server::setRace(*db, "3A", "Giula", {4, false, true, false}), QString());
    QString why;
    QCOMPARE(registro::server::renameChild(*db, "3A", "Giula", "Giulia", &why), 1);
    QCOMPARE(why, QString());
    recordRace(path, " giula", "3A", 2); // a computer that knows nothing of it
    QVERIFY(registro::Sender(path, children, "pc-02").sendNow(30s));
    // From a terminal too.
    writeSettings(ownFile(), "[registro]\nserver=\"" + teacher + "\"\n");
    QProcess cli;
    cli.start(DIECI_REGISTRO, {"--rinomina", "Bea", "Beatrice", "--classe", "3A"});
    QVERIFY(cli.waitForFinished(60000));
    QVERIFY2(cli.exitCode() == 0, cli.readAllStandardError().constData());
    QStringList shown;
    for (const registro::Child &c : registro::server::loadClass(*db, "3A", &why))
        shown << QStringLiteral("%1 %2 %3")
                     .arg(c.name)
                     .arg(c.races.size())
                     .arg(c.settings.describeAll());
    QCOMPARE(shown, QStringList({"Beatrice 1 ", "Giulia 2 4 minuti, voce"}));
    QCOMPARE(registro::server::raceOf(children, "3A", "Giula").race.minutes, 4);
}

void TestSchool::exportFromTheServerAgreesWithTheRegister()
{
    if (!needServer())
        QSKIP(qPrintable(m_pgProblem));
    QString teacher;
    const QString children = prepared("esporta", &teacher);
    QTemporaryDir tmp;
    const QString path = tmp.path() + "/registro.sqlite";
    recordRace(path, "=Ada;\"1\"", "3A", 5);
    recordRace(path, "Bea", "3A", 3, false);
    QVERIFY(registro::Sender(path, children, "pc-01").sendNow(30s));
    const QString local = tmp.path() + "/locale.csv", remote = tmp.path() + "/server.csv";
    QCOMPARE(registro::exportCsv(path, local), QString());
    QCOMPARE(registro::server::exportCsv(teacher, remote, {}, "3A"), QString());
    const QList<QByteArray> mine = fileBytes(local).split('\n');
    const QList<QByteArray> theirs = fileBytes(remote).split('\n');
    QCOMPARE(theirs.size(), mine.size());
    QCOMPARE(theirs[0], QByteArray("\xEF\xBB\xBF"
                                   "data;ora;nome;gara;numero;risposta;esatta;millisecondi;esito;"
                                   "classe;su misura\r"));
    // The same lines, with the class before the last column.
    for (qsizetype i = 1; i + 1 < mine.size(); ++i) {
        const qsizetype last = mine[i].lastIndexOf(';');
        QCOMPARE(theirs[i], mine[i].left(last) + ";3A" + mine[i].mid(last));
    }
    // Another class: the header alone.
    QCOMPARE(registro::server::exportCsv(teacher, remote, {}, "5C"), QString());
    QCOMPARE(fileBytes(remote).count('\n'), 1);
}

void TestSchool::teachersWindowOnTheServer()
{
    if (!needServer())
        QSKIP(qPrintable(m_pgProblem));
    QString teacher;
    const QString children = prepared("finestra", &teacher);
    QTemporaryDir tmp;
    const QString path = tmp.path() + "/registro.sqlite";
    recordRace(path, "Ada", "3A", 6);
    recordRace(path, "Bea", "3A", 2);
    recordRace(path, "Ciro", "4B", 3);
    QVERIFY(registro::Sender(path, children, "pc-01").sendNow(30s));

    // A wrong password: said in the notice; this account's register stays shown.
    registro::server::ConnInfo wrong = registro::server::parseConnInfo(teacher);
    wrong.password = "sbagliata";
    writeSettings(ownFile(), "[registro]\nserver=\"" + registro::server::connInfoText(wrong) +
                                 "\"\n# sbagliata\n");
    {
        registroui::RegisterWindow window(path);
        QVERIFY(!window.onServer());
        QVERIFY2(window.notice()->text().startsWith("Il registro della scuola non si può leggere"),
                 qPrintable(window.notice()->text()));
        QCOMPARE(window.classTable()->rowCount(), 3);
    }
    {
        // With no register of its own, the welcome page shows the notice too.
        registroui::RegisterWindow window(tmp.path() + "/nessuno.sqlite");
        QVERIFY(window.notice()->isVisibleTo(&window));
        QVERIFY(window.notice()->text().startsWith("Il registro della scuola"));
    }

    // The dialog's "Prova", before anything is kept.
    const QList<std::pair<QString, QString>> tries = {
        {registro::server::connInfoText(wrong), "Collegamento non riuscito: "},
        {children, "questo utente non può leggere le classi"},
        {teacher, "Collegamento riuscito: 2 classi sul server; il certificato del server NON"}};
    for (const auto &[conninfo, said] : tries)
        QVERIFY2(registroui::RegisterWindow::tryServer(conninfo).contains(said),
                 qPrintable(registroui::RegisterWindow::tryServer(conninfo)));
    writeSettings(ownFile(), "[registro]\nserver=\"" + teacher + "\"\n");
    registroui::RegisterWindow window(tmp.path() + "/nessuno.sqlite");
    QVERIFY(window.onServer());
    QCOMPARE(window.classBox()->count(), 2);
    QCOMPARE(window.classBox()->currentData().toString(), QString("3A"));
    QCOMPARE(window.classTable()->rowCount(), 2);
    QCOMPARE(window.classTable()->item(0, 0)->text(), QString("Ada"));
    QCOMPARE(window.classTable()->item(0, 3)->text(), QString("5")); // her best race
    QVERIFY(window.showClass("4B"));
    QCOMPARE(window.classTable()->item(0, 0)->text(), QString("Ciro"));
    QVERIFY(window.showClass("3A"));
    const QString csv = tmp.path() + "/3A.csv";
    QVERIFY(window.exportTo(csv, false));
    QCOMPARE(fileBytes(csv).count('\n'), 1 + 6 + 2);
    QVERIFY(fileBytes(csv).contains(";Bea;2;"));
    // Deleting asks, then works on the server, for every teacher.
    QStringList asked;
    window.confirm = [&asked](const QString &question) {
        asked << question;
        return true;
    };
    QVERIFY(window.choose("Bea"));
    QVERIFY(!window.deleteAllAction()->isEnabled());
    // Her race is kept on the server, for every computer of the lab.
    window.lengthBox()->setValue(2);
    window.practiceBox()->setChecked(true);
    QCOMPARE(m_pg.psql("finestra", "SELECT class, child, minutes, practice FROM "
                                   "dieci.child_settings"),
             QString("3A|bea|2|t"));
    window.deleteChild();
    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked[0].contains("registro della scuola (classe 3A)"), qPrintable(asked[0]));
    QCOMPARE(window.classTable()->rowCount(), 1);
    QCOMPARE(m_pg.psql("finestra", "SELECT string_agg(name, ',' ORDER BY name) FROM dieci.races"),
             QString("Ada,Ciro"));
    // A report for a family, from a terminal, of a class on the server.
    const QString pdf = tmp.path() + "/ciro.pdf";
    QProcess report;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", tmp.path() + "/dati"); // no register of its own
    report.setProcessEnvironment(env);
    report.start(DIECI_REGISTRO, {"--stampa", pdf, "--classe", "4B", "--nome", "Ciro"});
    QVERIFY(report.waitForFinished(60000));
    QVERIFY2(report.exitCode() == 0, report.readAllStandardError().constData());
    QProcess text;
    text.start("pdftotext", {pdf, "-"});
    if (text.waitForFinished(30000) && text.exitCode() == 0)
        QVERIFY(text.readAllStandardOutput().contains("Ciro"));
    // Her race from a terminal: only in a class the school has.
    for (const QString klass : {"5C", "", "4B"}) {
        report.start(DIECI_REGISTRO, {"--adatta", "Ciro", "--durata", "0", "--classe", klass});
        QVERIFY(report.waitForFinished(60000));
        QCOMPARE(report.exitCode(), klass == "4B" ? 0 : 1);
    }
    QCOMPARE(m_pg.psql("finestra", "SELECT string_agg(concat_ws(':', class, child, minutes), ',' "
                                   "ORDER BY class) FROM dieci.child_settings"),
             QString("3A:bea:2,4B:ciro:0"));
}

void TestSchool::refusedRaceIsSetAside()
{
    if (!needServer())
        QSKIP(qPrintable(m_pgProblem));
    const QString conninfo = prepared("rifiuto");
    // A rule of the school's that one race breaks, as a damaged row would.
    m_pg.psql("rifiuto", "ALTER TABLE dieci.races ADD CONSTRAINT no_bruno CHECK (name <> 'Bruno')");
    QTemporaryDir tmp;
    const QString path = tmp.path() + "/registro.sqlite";
    recordRace(path, "Ada", "3A", 3);
    recordRace(path, "Bruno", "3A", 4);
    recordRace(path, "Carla", "3A", 5);
    const QString bruno = ask(path, "SELECT id FROM races WHERE name = 'Bruno'");
    StderrCapture err;
    registro::Sender sender(path, conninfo, "pc-01");
    QVERIFY(sender.sendNow(30s));
    recordRace(path, "Dario", "3A", 2); // and what comes later still goes
    QVERIFY(sender.sendNow(30s));
    QCOMPARE(serverCounts(m_pg, "rifiuto"), QString("10/10/3/3"));
    QCOMPARE(ask(path, "SELECT name FROM races WHERE sent = 4"), QString("Bruno"));
    // The answers' sending index exists where a sender runs, and holds nothing sent.
    QCOMPARE(ask(path, "SELECT count(*) FROM answers INDEXED BY answers_unsent WHERE sent = 0"),
             QString("0"));
    QCOMPARE(ask(path, "SELECT count(*) FROM answers WHERE sent = 0"), QString("0"));
    const QStringList lines = QString::fromUtf8(err.text()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].contains(bruno) && lines[0].contains("rifiutata"), qPrintable(lines[0]));
}

void TestSchool::exitLetsGoOfASilentServer()
{
    // Accepts connections (the kernel does) and never says a word.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    writeSettings(labFile(), QString("[registro]\nattivo=true\nclasse=3A\nserver=\"host=127.0.0.1 "
                                     "port=%1 dbname=scuola user=alunni password=x\"\n")
                                 .arg(silent.serverPort()));
    Race race("Elena");
    QVERIFY(race.start());
    race.answer(QString::number(10 - race.caption("lblNum1").toInt()));
    QVERIFY(race.window().isVisible());
    race.window().cmdExit()->click();
    QCOMPARE(race.fake.endStatus, std::optional(0));
    QVERIFY(!race.window().isVisible());
    // The sender was let go, not waited for: the process may end at once.
    QVERIFY(!race.program->school().finish(0ms));
    QCOMPARE(ask(race.fake.data + "/registro.sqlite",
                 "SELECT count(*), max(ending) FROM answers JOIN races ON races.id = answers.race"),
             QString("1|uscita"));
}

int main(int argc, char *argv[])
{
    // The lab's file and the account's, in folders of this test's own.
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(configRoot() + "/lab"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configRoot() + "/home"));
    QApplication app(argc, argv);
    TestSchool test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_school.moc"
