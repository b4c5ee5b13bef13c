/*
 * Tests the sqlitedb wrapper on a temporary database holding one table t with an integer column
 * and a text column. connection opens, executes and closes; command prepares and binds a
 * statement; reader steps through its rows; transaction opens and ends a bracket. Failures come as
 * database_error carrying a message and SQLite's result code, with std::out_of_range for bad
 * column indexes.
 */
#include "sqlitedb/Command.h"
#include "sqlitedb/Connection.h"
#include "sqlitedb/DatabaseError.h"
#include "sqlitedb/Reader.h"
#include "sqlitedb/Transaction.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <stdexcept>
#include <string>

using namespace sqlitedb;

namespace {

class SqliteDbTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        db.open(folder.filePath(QStringLiteral("test.sq3")));
        db.execute("create table t ( a INTEGER, b TEXT );");
    }

    // Gives the message of a database_error, or "(no error)" when the call succeeds, so each test
    // compares messages as plain strings; any other exception passes through.
    template <typename Call> static std::string ErrorOf(Call call)
    {
        try {
            call();
        } catch (const database_error& error) {
            return error.what();
        }
        return "(no error)";
    }

    QTemporaryDir folder;
    connection db;
};

TEST_F(SqliteDbTest, ValuesOfSixtyFourBitsAndUtf16TextRoundTrip)
{
    const int64_t time = (int64_t{1} << 32) + 5;
    command insert(db, QStringLiteral("insert into t values(?, ?);"));
    insert.bind(1, time);
    insert.bind(2, QStringLiteral("zażółć"));
    insert.execute();
    // Stores an empty, non-null string, so reading it back can tell empty text apart from NULL,
    // which must come back as a null QString.
    command empty(db, "insert into t values(NULL, ?);");
    empty.bind(1, QStringLiteral(""));
    empty.execute();

    EXPECT_EQ(db.execute_int64("select a from t where a is not null;"), time);
    EXPECT_EQ(db.execute_string("select b from t where a is not null;"), QStringLiteral("zażółć"));
    const QString stored = db.execute_string("select b from t where a is null;");
    EXPECT_TRUE(stored.isEmpty());
    EXPECT_FALSE(stored.isNull());
    EXPECT_EQ(db.execute_string("select null;"), QString());
}

TEST_F(SqliteDbTest, ReaderRefusesColumnsPastTheLastAndAnyUseOnceClosed)
{
    db.execute("insert into t values(1, 'x');");
    command query(db, "select a from t;");
    reader rows(query);
    ASSERT_TRUE(rows.read());
    // Index 1 is one past the only column and -1 lies below the first; both are range errors,
    // distinct from database_error.
    EXPECT_THROW(rows.getint(1), std::out_of_range);
    EXPECT_THROW(rows.getstring(-1), std::out_of_range);
    rows.close();
    EXPECT_EQ(ErrorOf([&] { rows.getint(0); }), "reader is closed");
    EXPECT_EQ(ErrorOf([&] { rows.read(); }), "reader is closed");
}

TEST_F(SqliteDbTest, ExecuteFormsNeedARowAndAnOpenDatabase)
{
    // A query with no rows fails with "nothing to read" instead of answering a default value.
    EXPECT_EQ(ErrorOf([&] { db.execute_int("select a from t;"); }), "nothing to read");
    EXPECT_EQ(ErrorOf([&] { db.execute_string(QStringLiteral("select b from t;")); }), "nothing to read");
    db.close();
    EXPECT_EQ(ErrorOf([&] { db.execute("select 1;"); }), "database is not open");
    // Constructing a command on a closed connection is already refused, before any step.
    EXPECT_EQ(ErrorOf([&] { command query(db, "select 1;"); }), "database is not open");
}

TEST_F(SqliteDbTest, ErrorsCarrySqlitesTextAndResultCode)
{
    try {
        command bad(db, "select a from nowhere;");
        FAIL() << "prepared";
    } catch (const database_error& error) {
        EXPECT_EQ(error.code(), SQLITE_ERROR);
        EXPECT_NE(std::string(error.what()).find("nowhere"), std::string::npos);
    }
    db.execute("create table u ( a INTEGER NOT NULL );");
    command insert(db, "insert into u values(NULL);");
    try {
        insert.execute();
        FAIL() << "inserted";
    } catch (const database_error& error) {
        EXPECT_EQ(error.code(), SQLITE_CONSTRAINT);
    }

    connection unopenable;
    try {
        // The folder does not exist, so the open fails with SQLITE_CANTOPEN and leaves the
        // connection closed.
        unopenable.open(folder.filePath(QStringLiteral("missing/folder/test.sq3")));
        FAIL() << "opened";
    } catch (const database_error& error) {
        EXPECT_STREQ(error.what(), "unable to open database");
        EXPECT_EQ(error.code(), SQLITE_CANTOPEN);
    }
    EXPECT_FALSE(unopenable.is_open());
}

TEST_F(SqliteDbTest, CloseFinalizesStatementsStillPrepared)
{
    // The statement is prepared before close; running it afterwards must report the closed
    // database.
    command pending(db, "insert into t values(1, 'x');");
    db.close();
    EXPECT_FALSE(db.is_open());
    EXPECT_EQ(ErrorOf([&] { pending.execute(); }), "database is not open");
}

TEST_F(SqliteDbTest, StatementRunsAgainAfterItsReaderClosed)
{
    db.execute("insert into t values(1, 'x'); ");
    db.execute("insert into t values(2, 'y'); ");
    command count(db, "select count(*) from t where a = ?;");
    // One command serves three passes: each pass binds a new value, and its reader closes at the
    // end of the pass so the statement can run again; a = 3 matches no row and counts 0.
    for (int32_t a : {1, 2, 3}) {
        count.bind(1, a);
        reader rows(count);
        ASSERT_TRUE(rows.read());
        EXPECT_EQ(rows.getint(0), a < 3 ? 1 : 0);
    }
}

TEST_F(SqliteDbTest, TransactionKeepsItsFlagThroughARefusedBeginAndRollsBackWhenItEnds)
{
    {
        transaction bracket(db);
        bracket.begin();
        db.execute("insert into t values(1, 'x');");
        // A second begin on the same connection is refused, and the refusal must not clear the
        // first bracket's open flag.
        transaction second(db);
        EXPECT_THROW(second.begin(), database_error);
        EXPECT_FALSE(second.is_open());
        EXPECT_TRUE(bracket.is_open());
    }
    EXPECT_EQ(db.execute_int("select count(*) from t;"), 0);

    transaction bracket(db);
    bracket.begin();
    db.execute("insert into t values(1, 'x');");
    bracket.commit();
    EXPECT_FALSE(bracket.is_open());
    EXPECT_EQ(db.execute_int("select count(*) from t;"), 1);
}

} // namespace
