// The IDE's menus and dialogs in the user's language, on the delivered
// IdeQnts started in a Japanese locale: the menus opened and their items
// taken by their keys, the dialogs' titles read from the X server and
// their labels found on the screen.
#include "ide/app/tests/ide_by_hand.h"

namespace {

using namespace ide_by_hand;

// The menu bar's row and the File and Option menus' titles in it, in the
// Japanese frame.
constexpr int kMenuBarY = 29, kFileMenuX = 45, kOptionMenuX = 559;

TEST_F(IdeSession, TheDialogsSpeakTheUsersLanguage) {
  ide_ = std::make_unique<platform::Process>();
  ASSERT_TRUE(display_->Start(*ide_, {tool_ + "/IdeQnts"}, temp_.File("projects"), temp_.File("ide.log"),
                              {"LC_ALL=ja_JP.UTF-8"}));
  const std::string frame = ShownTitled(ide_->Pid(), "無題 - IDE for Qentra");
  ASSERT_FALSE(frame.empty()) << ReadFile(temp_.File("ide.log"));
  const struct {
    int menu;                       // the menu's title in the menu bar
    const char* item;               // the item's text, without its key
    const char* title;
    std::vector<std::string> labels;
  } dialogs[] = {
      {kFileMenuX, "新規プロジェクトの作成", "新規プロジェクトの作成",
       {"プロジェクト名", "初期ソースファイル", "C のスケルトンを作成"}},
      {kOptionMenuX, "デバッガの設定", "デバッガの設定", {"エミュレーションモード", "起動済みのデバッガを確認しない"}},
      {kOptionMenuX, "外部エディタの設定", "外部エディタの設定", {"参照...", "通常は外部エディタを使う"}},
  };
  int shot = 0;
  for (const auto& d : dialogs) {
    SCOPED_TRACE(d.title);
    // The menu, opened by a click on its title (no item chosen yet), shows
    // the item, and a click on it opens the dialog (a frame still ending
    // the last dialog takes no click: it is given again).
    std::vector<std::string> menus;
    ASSERT_TRUE(testing_gui::WaitUntil([&] {
      if (!ClickIn(frame, d.menu, kMenuBarY)) return false;
      return testing_gui::WaitUntil([&] { return !(menus = display_->ShownWindowsOfType("MENU")).empty(); }, 5000);
    }, kTimeoutMs));
    std::optional<testing_gui::ScreenRect> menu, item;
    testing_gui::Image screen;
    ASSERT_TRUE(testing_gui::WaitUntil([&] {
      return (menu = display_->FrameRect(menus.back())) && display_->Grab(screen) &&
             (item = LabelAt(screen, *menu, d.item));
    }, kTimeoutMs)) << d.item;
    ASSERT_TRUE(display_->Click(item->x + item->width / 2, item->y + item->height / 2));
    const std::string dialog = ShownTitled(ide_->Pid(), d.title);
    ASSERT_FALSE(dialog.empty());
    std::optional<testing_gui::ScreenRect> r;
    ASSERT_TRUE(testing_gui::WaitUntil([&] { return (r = display_->FrameRect(dialog)).has_value(); }, kTimeoutMs));
    for (const std::string& l : d.labels)
      EXPECT_TRUE(display_->WaitFor([&](const testing_gui::Image& i) { return LabelAt(i, *r, l).has_value(); }, kTimeoutMs))
          << l;
    Shot("japanese-0" + std::to_string(++shot));
    // Escape is the dialog's Cancel.
    ASSERT_TRUE(Keys(dialog, {"Escape"}));
    ASSERT_TRUE(testing_gui::WaitUntil([&] { return !display_->FrameRect(dialog); }, kTimeoutMs));
  }
}

}  // namespace
