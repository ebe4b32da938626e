#pragma once

#include <QTemporaryDir>
#include <QTest>

#if defined(QT_WIDGETS_LIB)
#include <QApplication>
#define VELMOOR_TEST_APPLICATION QApplication
#elif defined(QT_GUI_LIB)
#include <QGuiApplication>
#define VELMOOR_TEST_APPLICATION QGuiApplication
#else
#include <QCoreApplication>
#define VELMOOR_TEST_APPLICATION QCoreApplication
#endif

// The tests' main functions: QtTest's own, except for how the process ends.
namespace TestMain {

// Returns FAILURES, QtTest's result, for main to return, once the database
// thread has ended as at the program's end; a test that left a thread inside
// the driver ends there, as the program does. On Windows it ends
// the process there instead, before the application and the DLLs are torn
// down: under wine, a runtime thread that ends while the process does (one
// of its pool threads, say) is killed holding a lock that a DLL's detach
// then waits on for ever, and the test, all passed, runs into its timeout.
int Finish(int failures);

// A temporary folder of the test's own that goes also when Finish ends the
// process at once, where no destructor runs.
class TempFolder : public QTemporaryDir {
public:
    TempFolder();
};

} // namespace TestMain

#define VELMOOR_TEST_MAIN_WITH(Application, TestClass)                                             \
    int main(int argc, char *argv[]) {                                                             \
        Application app(argc, argv);                                                               \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestClass test;                                                                            \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return TestMain::Finish(QTest::qExec(&test, argc, argv));                                  \
    }

// QTEST_MAIN and QTEST_GUILESS_MAIN.
#define VELMOOR_TEST_MAIN(TestClass) VELMOOR_TEST_MAIN_WITH(VELMOOR_TEST_APPLICATION, TestClass)
#define VELMOOR_GUILESS_TEST_MAIN(TestClass) VELMOOR_TEST_MAIN_WITH(QCoreApplication, TestClass)
