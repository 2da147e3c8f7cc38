#pragma once
// TBaseFrm: the base window of the program's windows. It owns the window's
// text table FLanguage and runs the start-up sequence that registers the
// window's texts and, when there is a language file (beside the executable,
// else in the user's configuration folder), loads and applies it.
#include <QWidget>
#include <memory>

class TeLanguage;

class TBaseFrm : public QWidget {
    Q_OBJECT
public:
    explicit TBaseFrm(QWidget* parent = nullptr);
    ~TBaseFrm() override;  // runs FormDestroy

    TeLanguage* Language() const noexcept { return FLanguage.get(); }

protected:
    // The base start-up sequence; a derived window calls it first from its
    // own FormCreate, once its controls exist.
    void FormCreate();
    void FormDestroy();
    // Hook for a derived window's own message texts; empty here.
    virtual void RegisterTexts();

    std::unique_ptr<TeLanguage> FLanguage;
};
