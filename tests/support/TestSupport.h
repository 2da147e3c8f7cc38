#pragma once
// Seams and helpers shared by the window's tests: a presenter that answers
// message boxes, a file chooser and a browser opener that answer for the
// user, and a temporary folder that stands in for the executable's.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quillon/app/AppSetup.h"
#include "quillon/app/Services.h"
#include "quillon/app/ToolsFrm.h"
#include "quillon/core/PathUtil.h"
#include "quillon/core/Pub.h"

struct TBox {
    enum Kind { Info, Confirm, Error } kind;
    std::string text;
};

// Records every box; Confirm takes its answers from a queue (No when empty).
class TScriptedPresenter : public TMessagePresenter {
public:
    std::vector<TBox> boxes;
    std::deque<bool> answers;
    std::function<void(const TBox&)> onBox;  // runs while the box would be up

    void ShowInfo(const std::string& text) override { Record({TBox::Info, text}); }
    bool Confirm(const std::string& text) override {
        Record({TBox::Confirm, text});
        if (answers.empty()) return false;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
    void ShowError(const std::string& text) override { Record({TBox::Error, text}); }

private:
    void Record(const TBox& box) {
        boxes.push_back(box);
        if (onBox) onBox(box);
    }
};

// Answers the file choosers from a queue; an empty queue cancels.
class TScriptedChooser : public TFileChooser {
public:
    std::deque<std::optional<QStringList>> answers;
    std::vector<Kind> asked;

    std::optional<QStringList> Choose(QWidget*, Kind kind) override {
        asked.push_back(kind);
        if (answers.empty() || !answers.front()) {
            if (!answers.empty()) answers.pop_front();
            return std::nullopt;
        }
        // The files leave the queue as a list, not as the optional: GCC wrongly
        // warns that a copied optional list may be used uninitialized.
        QStringList files = std::move(*answers.front());
        answers.pop_front();
        return files;
    }
};

class TRecordingOpener : public TUrlOpener {
public:
    std::vector<QUrl> opened;
    void Open(const QUrl& url) override { opened.push_back(url); }
};

// A window with every seam answered by the test, its executable folder a
// temporary one.
class TWindowFixture {
public:
    QTemporaryDir dir;
    TScriptedPresenter presenter;
    TScriptedChooser chooser;
    TRecordingOpener opener;
    std::unique_ptr<TToolsFrm> frm;

    TWindowFixture() {
        SetExeDirOverride(dir.path().toStdString());
        TPub::SetPresenter(&presenter);
    }
    ~TWindowFixture() {
        frm.reset();
        TPub::SetPresenter(nullptr);
        SetExeDirOverride("");
    }
    TWindowFixture(const TWindowFixture&) = delete;
    TWindowFixture& operator=(const TWindowFixture&) = delete;

    // Creates the window (not shown).
    TToolsFrm& Create(TBrowserMode mode = TBrowserMode::Absent,
                      std::function<tidy::RunResult(const tidy::RunRequest&)> run = {}, QUrl updatePage = {}) {
        TToolsEnv env;
        env.chooser = &chooser;
        env.opener = &opener;
        env.browser = mode;
        env.run = std::move(run);
        env.updatePage = updatePage.isEmpty() ? QUrl(QStringLiteral("about:blank")) : updatePage;
        frm = std::make_unique<TToolsFrm>(env);
        return *frm;
    }
    TToolsFrm& Open(TBrowserMode mode = TBrowserMode::Absent,
                    std::function<tidy::RunResult(const tidy::RunRequest&)> run = {}) {
        Create(mode, std::move(run));
        frm->show();
        return *frm;
    }

    QString Path(const QString& name) const { return dir.filePath(name); }
    QString SettingsFile() const { return dir.filePath(QStringLiteral("tools-setting.ini")); }
};

inline void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(f.write(bytes), bytes.size());
}

inline QByteArray ReadFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
    return f.readAll();
}

inline std::string U8(const QString& s) { return s.toUtf8().toStdString(); }

// main() for a test of the window: the application as the program sets it
// up, Qt's own file dialogs, WebEngine's shared contexts.
#define QUILLON_APP_TEST_MAIN(TestClass)                                    \
    int main(int argc, char** argv) {                                     \
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);        \
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);       \
        TQuillonApplication app(argc, argv);                               \
        SetupApplication();                                                \
        TestClass tc;                                                      \
        QTEST_SET_MAIN_SOURCE_PATH                                         \
        return QTest::qExec(&tc, argc, argv);                              \
    }
