// The settings file: the five fields of the tidying page and the options
// and file fields of the further treatments page, saved at the confirmed
// close and read back when the window is made, and the box that says they
// could not be saved.
#include <QCheckBox>
#include <QLineEdit>
#include <filesystem>
#include <system_error>

#include "ToolsFrmTexts.h"
#include "Utf8Strings.h"
#include "quillon/app/SettingsPlace.h"
#include "quillon/app/SourceMemo.h"
#include "quillon/app/SpinEdit.h"
#include "quillon/app/ToolsFrm.h"
#include "quillon/core/Errors.h"
#include "quillon/core/MessageBoxes.h"
#include "quillon/core/StringList.h"
#include "quillon/core/TextUtil.h"

using namespace texts;
using utf8::Q;
using utf8::U8;

namespace {

// A single-line field's text as one line of the settings file: a pasted
// line break would start a line of its own there.
std::string SingleLine(const QString& s) {
    std::string r = U8(s);
    const std::size_t br = r.find_first_of("\r\n");
    if (br != std::string::npos) r.resize(br);
    return r;
}

// A check box as a value: "1" when checked, nothing (no line) when not.
std::string Checked(const QCheckBox* box) { return box->isChecked() ? "1" : ""; }

}  // namespace

std::string TToolsFrm::SettingsPath() const {
    return env_.folderWritable ? SettingsFilePath(env_.folderWritable) : SettingsFilePath();
}

void TToolsFrm::SaveSettings() {
    const std::string path = SettingsPath();
    if (path.empty()) {
        SettingsNotSaved("tools-setting.ini", "程序所在的文件夹不可写入，也找不到用户的主文件夹");
        return;
    }
    try {
        TStringList sources;
        for (const QString& line : edtSourceAddr->Lines()) sources.Add(U8(line));
        TStringList list;
        list.SetValue("sourceaddrlist", sources.CommaText());
        list.SetValue("soutaddr", SingleLine(edtOutAddr->text()));
        list.SetValue("exceptfile", SingleLine(edtExceptFile->text()));
        list.SetValue("count", SingleLine(SpinEdit1->Text()));
        list.SetValue("Edit1", SingleLine(Edit1->text()));
        list.SetValue("fixdomains", Checked(CheckBox1));
        list.SetValue("droproles", Checked(CheckBox2));
        list.SetValue("dropdisposable", Checked(CheckBox3));
        list.SetValue("reportfile", SingleLine(edtReportFile->text()));
        list.SetValue("removedfile", SingleLine(edtRemovedFile->text()));
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        list.SaveToFile(path);
    } catch (const EFileError& e) {
        SettingsNotSaved(e.Path(), e.Reason());
    } catch (const std::filesystem::filesystem_error& e) {
        SettingsNotSaved(e.path1().string(), e.code().message());
    } catch (const std::exception& e) {
        SettingsNotSaved(path, e.what());
    }
}

// The fields are the only copy of the settings: the user hears that they
// are lost, where and why, before the window goes.
void TToolsFrm::SettingsNotSaved(const std::string& path, const std::string& reason) {
    Pub.ShowError(Text(kSettingsErr) + "\n" + path + "\n" + ReasonText(reason));
}

void TToolsFrm::LoadSettings() {
    try {
        TStringList list;
        list.LoadFromFile(SettingsPath());  // an empty path is no file
        TStringList sources;
        sources.SetCommaText(list.Value("sourceaddrlist"));
        QStringList lines;
        for (std::size_t i = 0; i < sources.Count(); ++i) lines << Q(sources[i]);
        edtSourceAddr->SetLines(lines);
        edtOutAddr->setText(Q(list.Value("soutaddr")));
        edtExceptFile->setText(Q(list.Value("exceptfile")));
        Edit1->setText(Q(list.Value("Edit1")));
        CheckBox1->setChecked(Trim(list.Value("fixdomains")) == "1");
        CheckBox2->setChecked(Trim(list.Value("droproles")) == "1");
        CheckBox3->setChecked(Trim(list.Value("dropdisposable")) == "1");
        edtReportFile->setText(Q(list.Value("reportfile")));
        edtRemovedFile->setText(Q(list.Value("removedfile")));
        const std::string count = list.Value("count");
        if (!IsBlankText(count)) SpinEdit1->SetText(Q(count));
    } catch (const std::exception&) {
        // No file, or one that cannot be read: the fields keep what they hold.
    }
}
