// The GoogleTest main of the widget tests: one QApplication per test
// program, on the offscreen platform unless another one was chosen.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // A data root of this test program's own: left at the program folder, the
    // mail program's job file would be one file for every test program running
    // at once, and one test's mail program could send another test's mail.
    QTemporaryDir dataRoot;
    if (qEnvironmentVariableIsEmpty("OSTRIK_DATA_DIR") && dataRoot.isValid())
        qputenv("OSTRIK_DATA_DIR", dataRoot.path().toLocal8Bit());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
