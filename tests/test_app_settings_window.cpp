/*
 * Drives the settings window of the running GTK program through its real widgets and checks what
 * each control changes in the live settings, in the main window and in the files below a temporary
 * home directory. A test normally calls the fixture's open, which stores a layout and a size,
 * starts the program on a made-up machine and clicks the gear; it then finds controls by their
 * translated text, operates them and pumps the main loop. Many choices replace the window's
 * content in an idle callback, so widgets have to be looked up again after a pump. Settings,
 * language and geometry live in process-wide singletons, which is why the fixture resets what a
 * test changed. Files are checked by reading them back, and the number of saves is counted through
 * inotify.
 */
#include "app_widget_test.h"
#include "blocked_writes.h"
#include "look/i18n.h"
#include "store/autostart.h"
#include "store/colour_slots.h"
#include "store/geometry_store.h"
#include "store/settings.h"
#include "test_access.h"
#include "ui/placement/placement.h"
#include "widget_tree.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

namespace {

// These paths are relative to a test's home tree: they go to that tree's path, read and write
// helpers, and are not opened from the working directory.
const char* const CONFIG_DIR = ".config/Vantorel";
const char* const SETTINGS_FILE = ".config/Vantorel/settings.json";
const char* const GEOMETRY_FILE = ".config/Vantorel/geometry.json";

// Hands out the store's own object, not a copy. An assignment through it changes what the program
// sees at once but writes no file; the file changes only when something saves the store.
Settings& settings() {
    return SettingsStore::instance().mutable_get();
}

// Every widget below `root` (itself included) that `match` accepts, in tree order.
std::vector<GtkWidget*> find_all(GtkWidget* root, const std::function<bool(GtkWidget*)>& match) {
    std::vector<GtkWidget*> out;
    // The lambda is held in a std::function because it has to call itself by name. A widget is
    // tested before its children, which gives parents ahead of their descendants and siblings in
    // the order of the container.
    std::function<void(GtkWidget*)> walk = [&](GtkWidget* widget) {
        if (match(widget))
            out.push_back(widget);
        if (GTK_IS_CONTAINER(widget)) {
            for (GtkWidget* child : children(widget))
                walk(child);
        }
    };
    walk(root);
    return out;
}

// Gives the visible text of a label or a button, and an empty string for other widgets. The
// button's label is tested for null first, because a button that holds an image or a custom child
// has none and a std::string cannot be built from a null pointer.
std::string text_of(GtkWidget* widget) {
    if (GTK_IS_LABEL(widget))
        return gtk_label_get_text(GTK_LABEL(widget));
    if (GTK_IS_BUTTON(widget) && gtk_button_get_label(GTK_BUTTON(widget)))
        return gtk_button_get_label(GTK_BUTTON(widget));
    return {};
}

// Counts the replacements of one file in a directory, as the store's rename makes them.
class FileWrites {
public:
    // The watch starts here, so only replacements made after construction are counted. Tests
    // create the object after open, which itself saves the settings.
    FileWrites(const std::string& dir, const char* name) : m_name(name) {
        // inotify can only watch what exists, and the program may not have saved anything yet.
        std::filesystem::create_directories(dir);
        // Non-blocking, so that the read in take returns -1 once the queue is empty instead of
        // waiting for the next event.
        m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        // The directory is watched and not the file: a rename puts a new inode under the old name,
        // and a watch on the file would stay with the replaced one. Finished writes are reported
        // as well, but take does not count them.
        inotify_add_watch(m_fd, dir.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
    }
    ~FileWrites() { close(m_fd); }
    // The object owns the descriptor. A copy would close the same number a second time, by when it
    // could belong to another file.
    FileWrites(const FileWrites&) = delete;
    FileWrites& operator=(const FileWrites&) = delete;

    // Replacements since the last call.
    int take() {
        // Reading empties the queue, so each call counts from where the previous one stopped.
        // Callers pump the main loop first wherever the save may come from an idle callback.
        int count = 0;
        // The kernel fills the buffer with inotify_event records, which are read in place below; a
        // plain char array would not promise their alignment.
        alignas(inotify_event) char buffer[4096];
        ssize_t n;
        while ((n = read(m_fd, buffer, sizeof buffer)) > 0) {
            for (char* at = buffer; at < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                // The length is zero for an event about the directory itself, which carries no
                // name. Comparing names leaves out a temporary file next to the watched one, and
                // the mask lets a plain write to the watched name pass uncounted.
                if (event->len && m_name == event->name && (event->mask & IN_MOVED_TO))
                    ++count;
                // Records vary in size, since the padded name follows the fixed header. For
                // "settings.json" the name takes 13 bytes and a terminator, padded to 16, so with
                // the 16-byte header the next record starts 32 bytes on.
                at += sizeof(inotify_event) + event->len;
            }
        }
        return count;
    }

private:
    std::string m_name;
    int m_fd = -1;
};

// The fixture for all tests here. Its lookup helpers search the content as it is at the moment of
// the call and keep nothing, so calling them again after a rebuild yields the new widgets, while a
// pointer kept from before may be dangling.
class SettingsWindowTest : public AppWidgetTest {
public:
    void SetUp() override {
        AppWidgetTest::SetUp();
        // A skip in the base set-up only returns from that function. Without this test the rest
        // would still run on a fixture that was not made ready.
        if (IsSkipped())
            return;
        // The about block shows this variable as part of the version, so a value inherited from
        // the shell would change the expected text.
        unsetenv("SNAP_REVISION");
        settings() = Settings{};
        // A fixed look, so no test depends on the desktop's preference.
        settings().theme = "light";
        gtk_widget_set_default_direction(GTK_TEXT_DIR_LTR);
    }
    void TearDown() override {
        AppWidgetTest::TearDown();
        // The singletons and the environment outlive a test. Whatever the test chose is put back
        // here, or the next test in the same process would start in its language, text direction
        // or colours.
        settings() = Settings{};
        I18n::instance().set_language("en");
        gtk_widget_set_default_direction(GTK_TEXT_DIR_LTR);
        unsetenv("SNAP_REVISION");
    }

    // The program's shown window on a machine with clusters of these sizes, and its settings
    // window opened by the gear.
    void open(std::initializer_list<int> clusters = {4, 4}, int columns = 2,
              bool horizontal = false) {
        // The tree is a member so that the made-up machine stays on disk while the program uses
        // it. A later call in the same test replaces it with a fresh one.
        m_machine = std::make_unique<TempTree>();
        fixture::tiered_machine(*m_machine, clusters);
        // The layout always comes from the argument: an orientation that a test set beforehand is
        // overwritten here. Other settings made before the call are kept and saved with it. Both
        // stores are filled before the program starts, so that it comes up with this layout, size
        // and column count.
        settings().orientation = horizontal ? "horizontal" : "vertical";
        SettingsStore::instance().save();
        // Wide enough for the long card titles in every language tested.
        GeometryStore::instance().save(100, 100, 500, 500, columns, horizontal);
        open_app(*m_machine);
        // Lets the main window be shown and allocated before the gear is clicked, since the
        // settings window is placed relative to it.
        fixture::pump_events();
        click_gear();
    }

    bool dark() { return m_app->theme().dark(); }

    // A key press as the display delivers it to `window`.
    static void press(GtkWidget* window, guint keyval) {
        GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
        // Freeing the event drops a reference to its window, so the event must be given one of its
        // own; otherwise the window would lose a reference that belongs to the widget.
        event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
        event->key.keyval = keyval;
        event->key.send_event = TRUE;
        GdkKeymapKey* keys = nullptr;
        gint count = 0;
        // GTK matches key bindings by the hardware key code as well as the key value, so a code
        // that produces the key is looked up in the current keymap. If the keymap has none, the
        // code stays 0.
        if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()),
                                              keyval, &keys, &count) &&
            count > 0)
            event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
        g_free(keys);
        // The event goes straight to the top-level widget, which passes it on to whatever has the
        // focus. A test therefore sets the focus first if a particular control is to get the key.
        gtk_widget_event(window, event);
        gdk_event_free(event);
    }

    void click_gear() {
        gtk_button_clicked(GTK_BUTTON(panel().gear));
        fixture::pump_events();
    }

    SettingsWindow& settings_window() { return *m_app->settings_window(); }
    // Null as long as there is no program or no settings window, so a test may ask before it has
    // opened either. The reference from settings_window, in contrast, needs both to exist.
    GtkWidget* dialog() {
        return m_app && m_app->settings_window() ? settings_window().window() : nullptr;
    }
    GtkWidget* box() { return settings_window().content(); }

    // The drop-down of the label row named by the key `label` in the language in effect.
    // In the program's settings window unless another's content is given.
    GtkComboBox* combo(const char* key, GtkWidget* content = nullptr) {
        // The key is translated at each call, so the same key finds the row in English as well as
        // after a switch to German or Hebrew.
        const std::string label = I18n::instance().tr(key);
        // A row counts only if it is a box with exactly two children, the matching label and a
        // drop-down. The frame, the expanders and the switch rows fail one of these tests and are
        // passed over.
        for (GtkWidget* row : children(content ? content : box())) {
            std::vector<GtkWidget*> parts =
                GTK_IS_BOX(row) ? children(row) : std::vector<GtkWidget*>{};
            if (parts.size() == 2 && text_of(parts[0]) == label && GTK_IS_COMBO_BOX(parts[1]))
                return GTK_COMBO_BOX(parts[1]);
        }
        // Records a failure without leaving the test, and the caller gets null.
        ADD_FAILURE() << "no drop-down " << label;
        return nullptr;
    }

    // The button named by the key `label` in the language in effect.
    GtkWidget* button(const char* key) {
        const std::string label = I18n::instance().tr(key);
        // Colour buttons are buttons too and are left out, so that only buttons with a text of
        // their own can match.
        std::vector<GtkWidget*> found = find_all(box(), [&](GtkWidget* w) {
            return GTK_IS_BUTTON(w) && !GTK_IS_COLOR_BUTTON(w) && text_of(w) == label;
        });
        // Two buttons with the same text would make the click ambiguous, so anything but exactly
        // one match is a failure.
        if (found.size() != 1) {
            ADD_FAILURE() << found.size() << " buttons " << label;
            return nullptr;
        }
        return found.front();
    }

    std::vector<GtkWidget*> colour_buttons(GtkWidget* content = nullptr) {
        return find_all(content ? content : box(),
                        [](GtkWidget* w) { return GTK_IS_COLOR_BUTTON(w); });
    }

    GtkWidget* colour_button(const char* slot) {
        for (GtkWidget* b : colour_buttons()) {
            // Each colour button carries the name of its slot as object data, which does not
            // depend on the language, unlike the label beside it. A button whose data was removed
            // is skipped and not handed to strcmp.
            const char* s = static_cast<const char*>(g_object_get_data(G_OBJECT(b), "slot"));
            if (s && std::strcmp(s, slot) == 0)
                return b;
        }
        ADD_FAILURE() << "no colour row " << slot;
        return nullptr;
    }

    // As the colour chooser does when the user picks a colour.
    static void pick(GtkWidget* colour_button, double r, double g, double b) {
        // Setting the colour from code does not emit "color-set", which GTK reserves for a choice
        // by the user. The signal is therefore sent by hand, and only then does the program's
        // handler run.
        const GdkRGBA colour{r, g, b, 1.0};
        gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(colour_button), &colour);
        g_signal_emit_by_name(colour_button, "color-set");
    }

    std::string config_dir() { return m_home.path(CONFIG_DIR); }

    // The main window's background as the stylesheet in force paints it.
    std::string window_background() {
        GdkRGBA* colour = nullptr;
        // The style context returns a newly allocated colour, which is freed below. It is
        // converted to the same "#RRGGBB" form the settings use, so a test can compare the two as
        // text.
        gtk_style_context_get(gtk_widget_get_style_context(window()), GTK_STATE_FLAG_NORMAL,
                              "background-color", &colour, nullptr);
        if (!colour)
            return "none";
        const std::string hex = rgb_to_hex({colour->red, colour->green, colour->blue});
        gdk_rgba_free(colour);
        return hex;
    }

    // Whether the settings window's keyboard focus is on `control` or inside it, as a
    // drop-down's own button.
    bool focus_on(GtkWidget* control) {
        // A null control, as a failed lookup returns, and a window without a focused widget both
        // give false.
        GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(dialog()));
        return control && focus && (focus == control || gtk_widget_is_ancestor(focus, control));
    }

    std::unique_ptr<TempTree> m_machine;
};

TEST_F(SettingsWindowTest, GearOpensADialogOverTheMainWindowWithTheRowsInOrder) {
    // At this point no program has been started at all, so dialog answers null from its first
    // test.
    EXPECT_EQ(dialog(), nullptr) << "nothing exists before the first click";
    open();
    ASSERT_NE(dialog(), nullptr);
    GtkWindow* settings = GTK_WINDOW(dialog());
    EXPECT_FALSE(GTK_IS_POPOVER(dialog()));
    EXPECT_STREQ(gtk_window_get_title(settings), "Settings");
    EXPECT_FALSE(gtk_window_get_resizable(settings));
    EXPECT_EQ(gtk_window_get_type_hint(settings), GDK_WINDOW_TYPE_HINT_DIALOG);
    EXPECT_EQ(gtk_window_get_transient_for(settings), GTK_WINDOW(window()));
    EXPECT_TRUE(gtk_widget_get_visible(dialog()));
    EXPECT_EQ(gtk_bin_get_child(GTK_BIN(dialog())), box());
    EXPECT_TRUE(has_class(box(), "popover-box"));
    int w = 0;
    gtk_widget_get_size_request(box(), &w, nullptr);
    EXPECT_EQ(w, 280);

    std::vector<GtkWidget*> rows = children(box());
    // The positions are relied on elsewhere: other tests reach the columns frame as row 1, the
    // about block as row 9, the disclaimer as row 11 and the desktop rows as the last one. A row
    // inserted or moved here means changing those indexes too.
    ASSERT_EQ(rows.size(), 13u);
    EXPECT_EQ(GTK_WIDGET(combo("Orientation")), children(rows[0])[1]);
    ASSERT_TRUE(GTK_IS_FRAME(rows[1]));
    EXPECT_STREQ(gtk_frame_get_label(GTK_FRAME(rows[1])), "Columns");
    EXPECT_EQ(GTK_WIDGET(combo("Language")), children(rows[2])[1]);
    EXPECT_EQ(GTK_WIDGET(combo("Theme")), children(rows[3])[1]);
    EXPECT_EQ(settings_window().workspaces_switch(), children(rows[4])[1]);
    EXPECT_EQ(settings_window().launch_switch(), children(rows[5])[1]);
    EXPECT_EQ(text_of(children(rows[5])[0]), "Launch at Login");
    EXPECT_EQ(rows[6], settings_window().colours_expander());
    EXPECT_STREQ(gtk_expander_get_label(GTK_EXPANDER(rows[6])), "Colors");
    EXPECT_TRUE(has_class(rows[6], "settings-expander"));
    EXPECT_FALSE(gtk_expander_get_expanded(GTK_EXPANDER(rows[6])));
    EXPECT_EQ(rows[7], settings_window().alerts_expander());
    EXPECT_STREQ(gtk_expander_get_label(GTK_EXPANDER(rows[7])), "Alerts");
    EXPECT_FALSE(gtk_expander_get_expanded(GTK_EXPANDER(rows[7])));
    EXPECT_TRUE(GTK_IS_SEPARATOR(rows[8]));
    EXPECT_TRUE(GTK_IS_SEPARATOR(rows[10]));
    EXPECT_TRUE(has_class(rows[11], "disclaimer-box"));
    // On X11 the only desktop row is Quit.
    ASSERT_EQ(children(rows[12]).size(), 1u);
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(children(rows[12])[0])), "Quit");

    for (const char* label : {"Orientation", "Language", "Theme"}) {
        SCOPED_TRACE(label);
        GtkWidget* drop_down = GTK_WIDGET(combo(label));
        EXPECT_TRUE(has_class(drop_down, "settings-combo"));
        gtk_widget_get_size_request(drop_down, &w, nullptr);
        EXPECT_EQ(w, 140);
        GtkWidget* name = children(gtk_widget_get_parent(drop_down))[0];
        EXPECT_TRUE(has_class(name, "settings-label"));
    }
    // The layout and the column count come from open's defaults, the light theme from the
    // fixture's set-up, and "auto" from the default settings.
    EXPECT_STREQ(gtk_combo_box_get_active_id(combo("Orientation")), "vertical");
    EXPECT_STREQ(gtk_combo_box_get_active_id(combo("Language")), "auto");
    EXPECT_STREQ(gtk_combo_box_get_active_id(combo("Theme")), "light");
    EXPECT_EQ(text_of(settings_window().columns_label()), "2");

    // The disclaimer in the language in effect.
    std::vector<GtkWidget*> disclaimer = children(rows[11]);
    ASSERT_EQ(disclaimer.size(), 2u);
    EXPECT_EQ(text_of(disclaimer[0]), "Disclaimer");
    // Searching backwards from position 0 can only match at the very start, so a result of 0 means
    // that the text begins with these words.
    EXPECT_EQ(text_of(disclaimer[1]).rfind("This software is provided \"as is\"", 0), 0u);
    EXPECT_TRUE(has_class(disclaimer[1], "disclaimer-text"));
    EXPECT_TRUE(gtk_label_get_line_wrap(GTK_LABEL(disclaimer[1])));
    EXPECT_EQ(gtk_label_get_max_width_chars(GTK_LABEL(disclaimer[1])), 38);
}

// The switch shows whether the entry is there each time the window is shown, writes and
// removes it, and a directory it cannot write leaves it as it was.
TEST_F(SettingsWindowTest, LaunchAtLoginFollowsTheAutostartEntry) {
    // Moves the autostart directory into the test's home, so that the entry of the user who runs
    // the tests is neither read nor changed.
    setenv("XDG_CONFIG_HOME", m_home.path("cfg").c_str(), 1);
    const std::string entry = "cfg/autostart/" VANTOREL_APP_ID ".desktop";
    // Written before the program starts, because the first check is that the switch finds an entry
    // that is already there.
    m_home.write(entry, AutostartEntry::content());
    open();
    GtkSwitch* launch = GTK_SWITCH(settings_window().launch_switch());
    EXPECT_TRUE(gtk_switch_get_active(launch)) << "the entry was there at start";

    // Removed by hand while the window was closed.
    gtk_window_close(GTK_WINDOW(dialog()));
    // The switch pointer from before is used again after the gear click. Closing only hides the
    // window, so the same widget must look at the directory anew when it is shown.
    std::filesystem::remove(m_home.path(entry));
    click_gear();
    EXPECT_FALSE(gtk_switch_get_active(launch));

    gtk_switch_set_active(launch, TRUE);
    EXPECT_EQ(m_home.read(entry), AutostartEntry::content());
    // The line breaks on both sides make this match a whole line, not a part of a longer key or
    // value.
    EXPECT_NE(m_home.read(entry).find("\nX-GNOME-Autostart-enabled=true\n"), std::string::npos);
    gtk_switch_set_active(launch, FALSE);
    EXPECT_FALSE(std::filesystem::exists(m_home.path(entry)));

    // Where the directory should be is a file, which no one can write into.
    std::filesystem::remove_all(m_home.path("cfg/autostart"));
    m_home.write("cfg/autostart", "mine");
    // Creating the entry fails, and the handler has to turn the switch back off. The loop is
    // pumped before the check, so the reversal may happen now or in an idle callback.
    gtk_switch_set_active(launch, TRUE);
    fixture::pump_events();
    EXPECT_FALSE(gtk_switch_get_active(launch)) << "the switch says what is true";
    EXPECT_EQ(m_home.read("cfg/autostart"), "mine");
    unsetenv("XDG_CONFIG_HOME");
}

TEST_F(SettingsWindowTest, AllWorkspacesSwitchIsSavedAndApplied) {
    open();
    GtkSwitch* all = GTK_SWITCH(settings_window().workspaces_switch());
    EXPECT_TRUE(gtk_switch_get_active(all)) << "on by default";
    // Created after open, whose own save would otherwise be counted with the one expected from the
    // switch.
    FileWrites writes(m_home.path(CONFIG_DIR), "settings.json");
    gtk_switch_set_active(all, FALSE);
    EXPECT_FALSE(settings().on_all_workspaces);
    EXPECT_EQ(writes.take(), 1);
    EXPECT_NE(m_home.read(SETTINGS_FILE).find("\"all_workspaces\": \"off\""), std::string::npos);
    // The content built anew shows the choice.
    settings_window().rebuild_content();
    fixture::pump_events();
    EXPECT_FALSE(gtk_switch_get_active(GTK_SWITCH(settings_window().workspaces_switch())));
}

TEST_F(SettingsWindowTest, LanguagesFollowAutomaticInByteOrderOfTheirNativeNames) {
    open();
    GtkComboBox* languages = combo("Language");
    EXPECT_EQ(gtk_combo_box_get_wrap_width(languages), 3);
    // The order is that of the UTF-8 bytes of the native names, not of the codes or of any
    // locale's alphabet. "Čeština" shows the effect: its first byte is 0xC4, above all ASCII
    // letters, so cs comes after tr and not next to ca. "auto" stands first, outside the sorting.
    const std::vector<std::string> expected = {
        "auto", "id", "ms", "ca", "da", "de", "en", "es",    "fr", "hr", "it", "sw",
        "lv",   "lt", "hu", "nl", "nb", "pl", "pt", "ro",    "sk", "sl", "fi", "sv",
        "tl",   "vi", "tr", "cs", "el", "bg", "ru", "sr",    "uk", "he", "ur", "ar",
        "fa",   "ne", "hi", "bn", "th", "zh", "ja", "zh_TW", "ko"};
    std::vector<std::string> ids;
    GtkTreeModel* model = gtk_combo_box_get_model(languages);
    GtkTreeIter it;
    // The column is asked for instead of assumed, as the identifiers sit apart from the visible
    // names in the model.
    const int id_column = gtk_combo_box_get_id_column(languages);
    for (bool ok = gtk_tree_model_get_iter_first(model, &it); ok;
         ok = gtk_tree_model_iter_next(model, &it)) {
        gchar* id = nullptr;
        // The model hands out a copy of the string, which the loop frees after storing it; -1 ends
        // the list of columns.
        gtk_tree_model_get(model, &it, id_column, &id, -1);
        ids.push_back(id ? id : "");
        g_free(id);
    }
    EXPECT_EQ(ids, expected);
    // The name is read before the main loop runs again, while this drop-down is still the one on
    // show.
    gtk_combo_box_set_active_id(languages, "cs");
    EXPECT_STREQ(gtk_combo_box_text_get_active_text(GTK_COMBO_BOX_TEXT(languages)), "Čeština");
}

TEST_F(SettingsWindowTest, AChoiceIsSavedOnceAndTheCurrentValueWritesNothing) {
    open();
    FileWrites writes(config_dir(), "settings.json");
    struct Case {
        const char* row;
        const char* current;
        const char* other;
        // A pointer to the member that the row should change, so that one loop can check three
        // different fields.
        std::string Settings::*field;
    } cases[] = {
        {"Orientation", "vertical", "horizontal", &Settings::orientation},
        {"Language", "auto", "de", &Settings::language},
        {"Theme", "light", "dark", &Settings::theme},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        GtkComboBox* before = combo(c.row);
        // Selecting the entry that is already active must cause neither a save nor a rebuild; the
        // unchanged widget address below shows the latter.
        gtk_combo_box_set_active_id(before, c.current);
        fixture::pump_events();
        EXPECT_EQ(writes.take(), 0);
        EXPECT_EQ(combo(c.row), before) << "nothing was rebuilt";
        // The choices build on each other: the theme is chosen when the window is already
        // horizontal and in German, so its row is then found by its German label.
        gtk_combo_box_set_active_id(combo(c.row), c.other);
        fixture::pump_events();
        EXPECT_EQ(writes.take(), 1);
        EXPECT_EQ(settings().*c.field, c.other);
        // Looks for the value alone, for example : "horizontal", so the check does not depend on
        // the name of the key in the file.
        EXPECT_NE(m_home.read(SETTINGS_FILE).find(std::string(": \"") + c.other + "\""),
                  std::string::npos);
        // The rebuilt window shows the choice without saving it again.
        EXPECT_STREQ(gtk_combo_box_get_active_id(combo(c.row)), c.other);
        EXPECT_EQ(writes.take(), 0);
    }
    // After the loop all three choices are in force together, which the checks from here on use.
    EXPECT_TRUE(monitor().horizontal());
    // This machine's layout is in the settings alone; its geometry file stays as it was.
    GeometryStore::instance().flush();
    EXPECT_EQ(m_home.read(".config/Vantorel/geometry.json").find("layout"), std::string::npos);
    EXPECT_EQ(I18n::instance().effective_language(), "de");
    EXPECT_TRUE(dark());

    // A drop-down without an active entry changes nothing either.
    gtk_combo_box_set_active(combo("Theme"), -1);
    fixture::pump_events();
    EXPECT_EQ(writes.take(), 0);
    EXPECT_EQ(settings().theme, "dark");
}

TEST_F(SettingsWindowTest, ColumnCountStaysWithinOneToSixteenAndMovesTheCardsOnlyOnApply) {
    // One cluster of eight cards in two columns. The card at index 1 then sits in grid column 1,
    // and it would have to move as soon as the count changed.
    open({8}, 2);
    GtkWidget* grid = panel().cards;
    GtkWidget* first_card = monitor().sections()[0].cards[1].card;
    auto left_of = [&](GtkWidget* card) {
        int left = -1;
        // The card's place is a child property of the grid and not of the card. The start value of
        // -1 is no valid column, so a read that set nothing would be noticed.
        gtk_container_child_get(GTK_CONTAINER(grid), card, "left-attach", &left, nullptr);
        return left;
    };
    EXPECT_EQ(left_of(first_card), 1);

    GtkWidget* minus = button("\u2212");
    GtkWidget* plus = button("+");
    GtkWidget* label = settings_window().columns_label();
    struct Step {
        GtkWidget* button;
        int clicks;
        int columns;
    } steps[] = {{minus, 1, 1}, {minus, 1, 1}, {plus, 20, 16}, {plus, 1, 16}, {minus, 13, 3}};
    for (const Step& step : steps) {
        for (int i = 0; i < step.clicks; ++i)
            gtk_button_clicked(GTK_BUTTON(step.button));
        EXPECT_EQ(settings_window().pending_columns(), step.columns);
        EXPECT_EQ(text_of(label), std::to_string(step.columns));
        EXPECT_EQ(monitor().columns(), 2) << "the window keeps its count until Apply";
    }
    fixture::pump_events();
    EXPECT_EQ(left_of(first_card), 1) << "the cards wait for Apply";
    EXPECT_TRUE(gtk_widget_get_visible(dialog()));

    gtk_button_clicked(GTK_BUTTON(button("Apply")));
    fixture::pump_events();
    EXPECT_FALSE(gtk_widget_get_visible(dialog()));
    // The card at index 3 tells the counts apart: with two columns it is in column 3 % 2 = 1, with
    // three in column 3 % 3 = 0.
    GtkWidget* fourth_card = monitor().sections()[0].cards[3].card;
    EXPECT_EQ(left_of(fourth_card), 0);
    EXPECT_EQ(monitor().columns(), 3);
    // The argument of load names the layout as the last argument of save does: false for vertical,
    // true for horizontal. Each has its own record.
    EXPECT_EQ(GeometryStore::instance().load(false).num_columns, 3);
}

// A count that was never applied is neither shown nor stored: not by a move of the window,
// not when it closes, and the next opening starts from the window's own count.
TEST_F(SettingsWindowTest, ACountLeftWithoutApplyIsNeverSaved) {
    struct Case {
        const char* leaving;
        // Takes the fixture as a parameter, so that the dialog is looked up when the case runs and
        // not when the table is built.
        std::function<void(SettingsWindowTest&)> leave;
    } cases[] = {
        {"Escape", [](SettingsWindowTest& t) { t.press(t.dialog(), GDK_KEY_Escape); }},
        {"the close button",
         [](SettingsWindowTest& t) { gtk_window_close(GTK_WINDOW(t.dialog())); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leaving);
        // Each round starts a program of its own, since the one before ended with its main window
        // closed. Starting at one column, two clicks leave 3 pending, which no check below may
        // find again.
        open({8}, 1);
        gtk_button_clicked(GTK_BUTTON(button("+")));
        gtk_button_clicked(GTK_BUTTON(button("+")));
        ASSERT_EQ(text_of(settings_window().columns_label()), "3");
        c.leave(*this);
        fixture::pump_events();
        ASSERT_FALSE(gtk_widget_get_visible(dialog()));
        EXPECT_EQ(monitor().columns(), 1);
        // Moving the window makes the program store its geometry, column count included. The
        // pending 3 would end up in the file here if the save took its count from the settings
        // window.
        gtk_window_move(GTK_WINDOW(window()), 120, 130);
        fixture::pump_events();
        EXPECT_EQ(GeometryStore::instance().load(false).num_columns, 1) << "moved";
        click_gear();
        EXPECT_EQ(text_of(settings_window().columns_label()), "1") << "opened again";
        gtk_window_close(GTK_WINDOW(window()));
        fixture::pump_events();
        EXPECT_EQ(GeometryStore::instance().load(false).num_columns, 1) << "closed";
    }
}

TEST_F(SettingsWindowTest, OrientationSwitchBringsTheOtherLayoutsColumnCount) {
    // Stored before open, which adds only the vertical record with 2 columns. Both layouts then
    // have a count of their own, and 5 can only come from the horizontal record.
    GeometryStore::instance().save(50, 60, 600, 300, 5, true);
    open({8}, 2);
    GtkWidget* old_grid = panel().cards;
    // GObject sets this variable to null when the grid is finalized. That is how the check below
    // learns that the old grid is really gone and not merely taken out of the window.
    g_object_add_weak_pointer(G_OBJECT(old_grid), reinterpret_cast<gpointer*>(&old_grid));
    gtk_combo_box_set_active_id(combo("Orientation"), "horizontal");
    EXPECT_FALSE(monitor().horizontal()) << "the switch waits for the idle moment";
    fixture::pump_events();
    EXPECT_TRUE(monitor().horizontal());
    EXPECT_EQ(old_grid, nullptr);
    EXPECT_EQ(monitor().columns(), 5);
    EXPECT_EQ(text_of(settings_window().columns_label()), "5");
    EXPECT_STREQ(gtk_combo_box_get_active_id(combo("Orientation")), "horizontal");
    // The vertical layout's count was stored as the switch left it.
    EXPECT_EQ(GeometryStore::instance().load(false).num_columns, 2);
}

// In the horizontal layout one column is a grid row and more columns are boxes of rows, so a
// change across 1 needs a new container; within either kind the cards only move. Either way
// the window takes the size of the new count.
TEST_F(SettingsWindowTest, HorizontalApplyAcrossOneColumnRebuildsTheCardArea) {
    struct Case {
        int from;
        int clicks; // positive: "+", negative: "−"
        bool rebuilt;
        bool grid_after;
    } cases[] = {{1, 1, true, false}, {3, -2, true, true}, {2, 1, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " " << c.clicks);
        settings().orientation = "horizontal";
        open({4, 4}, c.from, true);
        GtkWidget* old_grid = panel().cards;
        g_object_add_weak_pointer(G_OBJECT(old_grid), reinterpret_cast<gpointer*>(&old_grid));
        GtkWidget* step = button(c.clicks > 0 ? "+" : "\u2212");
        for (int i = 0; i < std::abs(c.clicks); ++i)
            gtk_button_clicked(GTK_BUTTON(step));
        gtk_button_clicked(GTK_BUTTON(button("Apply")));
        // The dialog is hidden within the click itself, so this holds before the loop is pumped;
        // the container and the size are checked afterwards.
        EXPECT_FALSE(gtk_widget_get_visible(dialog()));
        fixture::pump_events();
        const int expected = c.from + c.clicks;
        EXPECT_EQ(monitor().columns(), expected);
        EXPECT_EQ(old_grid == nullptr, c.rebuilt);
        GtkWidget* grid = panel().cards;
        // The comparison with 0 turns GTK's integer truth value into a bool, so that both sides
        // have the same type.
        EXPECT_EQ(GTK_IS_GRID(grid) != 0, c.grid_after);
        EXPECT_TRUE(monitor().horizontal());
        EXPECT_EQ(GeometryStore::instance().load(true).num_columns, expected);
        int w = 0;
        int h = 0;
        gtk_window_get_size(GTK_WINDOW(window()), &w, &h);
        const placement::Size size =
            placement::default_horizontal_size(monitor().clusters(), expected);
        const int default_h = size.height;
        // The default width, raised where the section headers need more.
        int real_w = size.width;
        int real_h = size.height;
        // Adjusts both numbers in place to what the window can really take. Only the width is
        // compared exactly below; the height is checked against a range.
        placement::real_window_size(window(), real_w, real_h, nullptr);
        EXPECT_EQ(w, real_w);
        // Raised where the cards' own minimum needs more, but not the old 500.
        EXPECT_GE(h, default_h);
        // The window was opened 500 high, so a height still at 500 would mean that Apply had left
        // the size alone.
        EXPECT_LT(h, 500);
        // Every card has a place in the new container.
        for (const MonitorWindow::Section& cluster : monitor().sections())
            for (const MonitorWindow::Card& core : cluster.cards)
                EXPECT_TRUE(gtk_widget_is_ancestor(core.card, grid)) << core.cpu_index;
        // In the case without a rebuild the container is still alive and holds the address of this
        // local variable. It has to be unregistered before the variable goes out of scope, or the
        // later destruction would write into memory used by something else.
        if (old_grid)
            g_object_remove_weak_pointer(G_OBJECT(old_grid),
                                         reinterpret_cast<gpointer*>(&old_grid));
    }
}

TEST_F(SettingsWindowTest, ColourRowsEditTheVariantInEffectAndFlipWithTheTheme) {
    // The two variants get different colours, so each check can tell which of them a row shows and
    // which one a pick has changed.
    settings().bg_dark = "#101010";
    settings().bg_light = "#E0E0E0";
    settings().theme = "dark";
    open();
    ASSERT_TRUE(dark());
    auto shown = [](GtkWidget* b) {
        GdkRGBA c{};
        gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(b), &c);
        return rgb_to_hex({c.red, c.green, c.blue});
    };
    for (GtkWidget* b : colour_buttons())
        EXPECT_EQ(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(b), "dark")), 1);
    EXPECT_EQ(shown(colour_button("bg")), "#101010");

    pick(colour_button("bg"), 0.0, 0.0, 1.0);
    EXPECT_EQ(settings().bg_dark, "#0000FF");
    EXPECT_EQ(settings().bg_light, "#E0E0E0");

    // Light with the window open: the rows are built again for the light variant, and the
    // expander keeps its state.
    gtk_expander_set_expanded(GTK_EXPANDER(settings_window().colours_expander()), TRUE);
    // Kept as a weak pointer to prove that the row for the dark variant is destroyed and not just
    // given another colour.
    GtkWidget* old_row = colour_button("bg");
    g_object_add_weak_pointer(G_OBJECT(old_row), reinterpret_cast<gpointer*>(&old_row));
    gtk_combo_box_set_active_id(combo("Theme"), "light");
    fixture::pump_events();
    EXPECT_EQ(old_row, nullptr);
    EXPECT_FALSE(dark());
    EXPECT_TRUE(gtk_expander_get_expanded(GTK_EXPANDER(settings_window().colours_expander())));
    for (GtkWidget* b : colour_buttons())
        EXPECT_EQ(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(b), "dark")), 0);
    EXPECT_EQ(shown(colour_button("bg")), "#E0E0E0");
    pick(colour_button("bg"), 1.0, 0.0, 0.0);
    EXPECT_EQ(settings().bg_light, "#FF0000");
    // The blue picked earlier in the dark variant must survive a pick in the light one; after the
    // second flip it has to be shown again.
    EXPECT_EQ(settings().bg_dark, "#0000FF");

    // And from light to dark again.
    gtk_combo_box_set_active_id(combo("Theme"), "dark");
    fixture::pump_events();
    EXPECT_TRUE(dark());
    for (GtkWidget* b : colour_buttons())
        EXPECT_EQ(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(b), "dark")), 1);
    EXPECT_EQ(shown(colour_button("bg")), "#0000FF");
}

TEST_F(SettingsWindowTest, APickedColourIsStoredWithItsHashAndStylesTheWindowAtOnce) {
    open();
    // The theme is light, so the first four slots must write their light fields. The total has a
    // single field for both themes.
    const struct Case {
        const char* slot;
        std::string Settings::*field;
    } cases[] = {{"bg", &Settings::bg_light},
                 {"panel", &Settings::panel_light},
                 {"text", &Settings::text_light},
                 {"gear", &Settings::gear_light},
                 {"total", &Settings::total}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        // The middle component shows the rounding: 0.5 * 255 is 127.5, which becomes 128, or 80 in
        // hexadecimal.
        pick(colour_button(c.slot), 0.0, 0.5, 1.0);
        EXPECT_EQ(settings().*c.field, "#0080FF");
    }
    pick(colour_button("group1"), 1.0, 1.0, 0.0);
    EXPECT_EQ(settings().groups[1], "#FFFF00");
    EXPECT_NE(m_home.read(SETTINGS_FILE).find("\"group1\": \"#FFFF00\""), std::string::npos);

    fixture::pump_events();
    // The background was picked through the "bg" slot in the loop above, so the stylesheet must
    // have been applied again without a restart of the program.
    EXPECT_EQ(window_background(), "#0080FF");
    // The group colour reaches the charts' colour source.
    const Rgb group = group_color(settings(), 1);
    EXPECT_EQ(rgb_to_hex(group), "#FFFF00");
}

TEST_F(SettingsWindowTest, AColourButtonWithoutAKnownSlotChangesNothing) {
    open();
    FileWrites writes(config_dir(), "settings.json");
    // A copy by value, since the reference would follow any change and the comparisons below could
    // not fail.
    const Settings before = settings();
    // The names probe how a slot is parsed: no name, an unknown one, an index past the last group,
    // a negative one, a missing one, and names that only begin like a valid slot. "group12" would
    // pass as group1 if the rest after the first digit were ignored, and "bgx" as bg if only the
    // start were compared.
    for (const char* slot : {static_cast<const char*>(nullptr), "bogus", "group4", "group-1",
                             "group", "group12", "bgx"}) {
        SCOPED_TRACE(slot ? slot : "(none)");
        GtkWidget* b = colour_button("bg");
        // The new value replaces the old one, which is released by the function registered with
        // it. A null value removes the entry, so the handler then finds no slot at all.
        g_object_set_data_full(G_OBJECT(b), "slot", slot ? g_strdup(slot) : nullptr, g_free);
        pick(b, 0.2, 0.2, 0.2);
        EXPECT_EQ(writes.take(), 0);
        EXPECT_EQ(settings().bg_light, before.bg_light);
        EXPECT_EQ(settings().groups, before.groups);
        // Puts the right name back, since the next round finds the button by it.
        g_object_set_data_full(G_OBJECT(b), "slot", g_strdup("bg"), g_free);
    }
}

TEST_F(SettingsWindowTest, ResetPutsTheDefaultsBackIntoTheRows) {
    settings().total = "#123456";
    settings().language = "de";
    // The language is changed in both the settings and the translator, so the button below is
    // looked up by its German text.
    I18n::instance().set_language("de");
    open();
    gtk_button_clicked(GTK_BUTTON(button("Reset colors")));
    fixture::pump_events();
    EXPECT_EQ(settings().total, colour_slots::ALL[colour_slots::TOTAL].light_default);
    // The reset covers the colours alone, so the language chosen before has to remain.
    EXPECT_EQ(settings().language, "de");
    EXPECT_NE(m_home.read(SETTINGS_FILE)
                  .find(std::string("\"total\": \"") +
                        colour_slots::ALL[colour_slots::TOTAL].light_default),
              std::string::npos);
    // The swatch itself is read as well, because correct settings do not prove that the row was
    // refreshed.
    GdkRGBA c{};
    gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(colour_button("total")), &c);
    EXPECT_EQ(rgb_to_hex({c.red, c.green, c.blue}),
              colour_slots::ALL[colour_slots::TOTAL].light_default);
}

TEST_F(SettingsWindowTest, ColorRowStartsFromTheColourOrTransparentBlack) {
    struct Case {
        const char* hex;
        // Two hex digits make one component: 80 is 128 and D9 is 217, each divided by 255. The
        // leading hash may be missing and small letters are accepted, but five digits are no
        // colour and give transparent black.
        GdkRGBA colour;
    } cases[] = {{"#0080D9", {0.0, 128 / 255.0, 217 / 255.0, 1.0}},
                 {"ff0000", {1.0, 0.0, 0.0, 1.0}},
                 {"#12345", {0.0, 0.0, 0.0, 0.0}},
                 {"", {0.0, 0.0, 0.0, 0.0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hex);
        int calls = 0;
        GtkWidget* row = SettingsWindow::color_row(
            "Label", c.hex,
            G_CALLBACK(+[](GtkColorButton*, gpointer n) { ++*static_cast<int*>(n); }), &calls);
        // A new widget has only a floating reference and here no parent to take it over. Sinking
        // it makes the test the owner, and the unref at the end of the round destroys the row.
        g_object_ref_sink(row);
        GtkWidget* b = GTK_WIDGET(g_object_get_data(G_OBJECT(row), "button"));
        ASSERT_TRUE(GTK_IS_COLOR_BUTTON(b));
        EXPECT_FALSE(gtk_color_chooser_get_use_alpha(GTK_COLOR_CHOOSER(b)));
        EXPECT_TRUE(has_class(b, "color-swatch"));
        // With alpha editing off the chooser reports full opacity; the swatch keeps its own.
        GdkRGBA got{};
        gtk_color_chooser_set_use_alpha(GTK_COLOR_CHOOSER(b), TRUE);
        gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(b), &got);
        EXPECT_TRUE(gdk_rgba_equal(&got, &c.colour)) << gdk_rgba_to_string(&got);
        std::vector<GtkWidget*> parts = children(row);
        ASSERT_EQ(parts.size(), 2u);
        EXPECT_EQ(text_of(parts[0]), "Label");
        EXPECT_EQ(gtk_label_get_ellipsize(GTK_LABEL(parts[0])), PANGO_ELLIPSIZE_END);
        EXPECT_TRUE(has_class(parts[0], "settings-label"));
        // One signal must reach the handler exactly once, with the user data passed to color_row.
        g_signal_emit_by_name(b, "color-set");
        EXPECT_EQ(calls, 1);
        g_object_unref(row);
    }
}

TEST_F(SettingsWindowTest, ClustersSharingAColourIndexShareOneRow) {
    // The last number of each cluster is its colour index: 0, 0, 2 and 7. The first two share the
    // row group0, named after the first of them, index 2 gets its own row, and 7 gets none.
    std::vector<CpuCluster> clusters = {fixture::cluster(0, 2, 0), fixture::cluster(2, 2, 0),
                                        fixture::cluster(4, 2, 2), fixture::cluster(6, 2, 7)};
    clusters[0].name_key = "Performance";
    clusters[1].name_key = "Efficiency";
    clusters[2].name_key = "Balanced";
    open();
    // Declared ahead of the window that refers to it, so it is destroyed after that window. The
    // window is built directly and not by the program, which lets the test choose the clusters.
    RecordingActions actions;
    SettingsWindow own(actions, settings_services(m_app->theme()), clusters, window());
    std::vector<std::string> slots;
    std::vector<std::string> labels;
    for (GtkWidget* b : colour_buttons(own.content())) {
        slots.push_back(static_cast<const char*>(g_object_get_data(G_OBJECT(b), "slot")));
        // The colour button sits beside its label in one row, so the row's first child holds the
        // name.
        labels.push_back(text_of(children(gtk_widget_get_parent(b))[0]));
    }
    EXPECT_EQ(slots, (std::vector<std::string>{"bg", "panel", "text", "gear", "total", "group0",
                                               "group2"}));
    EXPECT_EQ(labels, (std::vector<std::string>{"Background", "Panels", "Text", "Gear", "Total",
                                                "Performance", "Balanced"}));
}

// The drop-down shows the layout of the window the settings serve, and a new choice is told
// to that window's side rather than written into the settings.
TEST_F(SettingsWindowTest, TheLayoutIsAskedForAndToldToTheActions) {
    open();
    FileWrites writes(config_dir(), "settings.json");
    for (bool horizontal : {false, true}) {
        SCOPED_TRACE(horizontal);
        RecordingActions actions;
        // Sets the answer to the question which layout the monitor has. The settings say vertical
        // throughout, so in the second round the drop-down can show horizontal only if it asks the
        // actions.
        actions.monitor_horizontal = horizontal;
        SettingsWindow own(actions, settings_services(m_app->theme()), monitor().clusters(),
                           window());
        GtkComboBox* choice = combo("Orientation", own.content());
        ASSERT_NE(choice, nullptr);
        EXPECT_STREQ(gtk_combo_box_get_active_id(choice), Settings::orientation_name(horizontal));
        // The first selection repeats the current layout and must not be reported. Only the second
        // is a change, so exactly one entry is expected in the record.
        gtk_combo_box_set_active_id(choice, Settings::orientation_name(horizontal));
        gtk_combo_box_set_active_id(choice, Settings::orientation_name(!horizontal));
        fixture::pump_events();
        EXPECT_EQ(actions.chosen_layouts, std::vector<bool>{!horizontal});
        EXPECT_EQ(settings().orientation, "vertical");
    }
    EXPECT_EQ(writes.take(), 0);
}

// A switch per kind, hot and throttled on at first, and the durations of the pegged CPU and
// the busy machine; each change is saved and told to the program. A hold the file has that
// the window does not offer is shown as it is.
TEST_F(SettingsWindowTest, TheAlertsSectionSwitchesEachKindAndSetsTheDurations) {
    // Set before open so that it is saved with the other settings. Two seconds is not among the
    // durations offered for the choice, which makes it the odd value to be kept.
    settings().alerts.busy_hold = std::chrono::seconds(2);
    open();
    RecordingActions actions;
    SettingsWindow own(actions, settings_services(m_app->theme()), monitor().clusters(), window());
    ASSERT_NE(own.alerts_expander(), nullptr);
    std::vector<GtkWidget*> switches =
        find_all(own.alerts_expander(), [](GtkWidget* w) { return GTK_IS_SWITCH(w); });
    ASSERT_EQ(switches.size(), 5u);
    std::vector<std::string> labels;
    std::vector<bool> states;
    for (GtkWidget* control : switches) {
        // The order of the switches matters below, where they are addressed by index: 0 is the hot
        // CPU and 4 the host that does not answer.
        labels.push_back(text_of(children(gtk_widget_get_parent(control))[0]));
        states.push_back(gtk_switch_get_active(GTK_SWITCH(control)));
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"Hot CPU", "CPU throttled", "One CPU busy",
                                                "Whole machine busy", "Host not answering"}));
    EXPECT_EQ(states, (std::vector<bool>{true, true, false, false, false}));

    std::vector<GtkWidget*> holds =
        find_all(own.alerts_expander(), [](GtkWidget* w) { return GTK_IS_COMBO_BOX(w); });
    ASSERT_EQ(holds.size(), 2u);
    auto entries = [](GtkWidget* combo) {
        std::vector<std::string> texts;
        GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(combo));
        GtkTreeIter it;
        for (bool more = gtk_tree_model_get_iter_first(model, &it); more;
             more = gtk_tree_model_iter_next(model, &it)) {
            gchar* text = nullptr;
            gtk_tree_model_get(model, &it, 0, &text, -1);
            texts.push_back(text ? text : "");
            g_free(text);
        }
        return texts;
    };
    EXPECT_EQ(entries(holds[0]), (std::vector<std::string>{"30 seconds", "1 minute", "2 minutes",
                                                           "5 minutes", "10 minutes"}));
    // The identifiers are seconds written as text, so "60" is the entry "1 minute", and "300"
    // chosen below is read back as five minutes.
    EXPECT_STREQ(gtk_combo_box_get_active_id(GTK_COMBO_BOX(holds[0])), "60");
    // The duration from the file is added at the top of the list. Without such an entry the
    // drop-down would have nothing to select.
    EXPECT_EQ(entries(holds[1]).front(), "2 seconds");
    EXPECT_STREQ(gtk_combo_box_get_active_id(GTK_COMBO_BOX(holds[1])), "2");

    gtk_switch_set_active(GTK_SWITCH(switches[0]), FALSE);
    gtk_switch_set_active(GTK_SWITCH(switches[4]), TRUE);
    gtk_combo_box_set_active_id(GTK_COMBO_BOX(holds[0]), "300");
    fixture::pump_events();
    // Two switches and one duration were changed, and each counts once.
    EXPECT_EQ(actions.alerts_changes, 3);
    // The settings in memory are wiped first, so the values checked below can only come from the
    // file.
    settings() = Settings{};
    SettingsStore::instance().load(I18n::codes());
    EXPECT_FALSE(settings().alerts.hot);
    EXPECT_TRUE(settings().alerts.lost);
    EXPECT_EQ(settings().alerts.pegged_hold, std::chrono::minutes(5));
    EXPECT_EQ(settings().alerts.busy_hold, std::chrono::seconds(2));
}

TEST_F(SettingsWindowTest, AboutBlockShowsTheBuildValuesAndTheSnapRevision) {
    struct Case {
        const char* revision; // null: unset
        const char* version;
    } cases[] = {{nullptr, "v1.15"}, {"123", "v1.15 (rev 123)"}, {"", "v1.15 (rev )"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // The variable is set or removed before open, so the about block is built with the value
        // of this round.
        if (c.revision)
            setenv("SNAP_REVISION", c.revision, 1);
        else
            unsetenv("SNAP_REVISION");
        open();
        GtkWidget* about = children(box())[9];
        std::vector<GtkWidget*> parts = children(about);
        // Six labels, checked in a loop against their texts and style classes, are followed by two
        // link buttons, for the website and the mail address.
        ASSERT_EQ(parts.size(), 8u);
        const std::vector<std::string> texts = {"Vantorel",       c.version,
                                                "Developed by",   VANTOREL_DEVELOPER,
                                                VANTOREL_COMPANY, VANTOREL_COPYRIGHT};
        const char* classes[] = {"about-name", "about-version", "about-dim",
                                 "about-dev",  "about-dim",     "about-dim"};
        for (size_t i = 0; i < texts.size(); ++i) {
            EXPECT_EQ(text_of(parts[i]), texts[i]);
            EXPECT_TRUE(has_class(parts[i], classes[i])) << texts[i];
            EXPECT_FLOAT_EQ(gtk_label_get_xalign(GTK_LABEL(parts[i])), 0.5f) << texts[i];
        }
        ASSERT_TRUE(GTK_IS_LINK_BUTTON(parts[6]));
        EXPECT_STREQ(gtk_link_button_get_uri(GTK_LINK_BUTTON(parts[6])), VANTOREL_HOMEPAGE);
        const std::string website = VANTOREL_HOMEPAGE;
        // The shown text drops the scheme and its three separator characters. For an address with
        // "https", find returns 5 and the text starts at position 8.
        EXPECT_EQ(text_of(parts[6]), website.substr(website.find("://") + 3));
        ASSERT_TRUE(GTK_IS_LINK_BUTTON(parts[7]));
        EXPECT_EQ(gtk_link_button_get_uri(GTK_LINK_BUTTON(parts[7])),
                  std::string("mailto:") + VANTOREL_CONTACT_MAIL);
        EXPECT_EQ(text_of(parts[7]), VANTOREL_CONTACT_MAIL);
    }
}

TEST_F(SettingsWindowTest, HebrewTurnsBothWindowsRightToLeftAndRelabelsThem) {
    open();
    // The reference is used before and after both language changes. The cards of the main window
    // are relabelled where they are, so the vector and its widgets stay the same, unlike the
    // content of the settings window.
    const std::vector<MonitorWindow::Section>& ui = monitor().sections();
    FileWrites writes(config_dir(), "settings.json");
    gtk_combo_box_set_active_id(combo("Language"), "he");
    fixture::pump_events();
    EXPECT_EQ(writes.take(), 1);
    EXPECT_EQ(I18n::instance().effective_language(), "he");
    EXPECT_EQ(gtk_widget_get_direction(window()), GTK_TEXT_DIR_RTL);
    EXPECT_EQ(gtk_widget_get_direction(dialog()), GTK_TEXT_DIR_RTL);
    EXPECT_EQ(gtk_widget_get_direction(ui[1].cards[0].title), GTK_TEXT_DIR_RTL);

    const I18n& i18n = I18n::instance();
    // Makes sure that there is a translation, as the comparisons with translated text below would
    // otherwise also pass with the English words.
    EXPECT_STRNE(i18n.tr("Settings"), "Settings");
    // Both clusters have four cores and the numbers shown start at 1, so the first card of the
    // second cluster is core 5.
    EXPECT_EQ(text_of(ui[1].cards[0].title), i18n.trf("Core %d", 5));
    EXPECT_NE(text_of(ui[1].cards[0].title), "Core 5");
    EXPECT_EQ(text_of(ui[1].title), monitor().section_title(monitor().clusters()[1]));
    gchar* tooltip = gtk_widget_get_tooltip_text(panel().gear);
    EXPECT_STREQ(tooltip, i18n.tr("Settings"));
    g_free(tooltip);
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog())), i18n.tr("Settings"));
    EXPECT_STREQ(gtk_frame_get_label(GTK_FRAME(children(box())[1])), i18n.tr("Columns"));
    EXPECT_STREQ(gtk_combo_box_get_active_id(combo("Language")), "he");

    // The way back is checked on the same widgets, which must not keep their direction or text
    // from Hebrew.
    gtk_combo_box_set_active_id(combo("Language"), "en");
    fixture::pump_events();
    EXPECT_EQ(gtk_widget_get_direction(window()), GTK_TEXT_DIR_LTR);
    EXPECT_EQ(gtk_widget_get_direction(dialog()), GTK_TEXT_DIR_LTR);
    EXPECT_EQ(text_of(ui[1].cards[0].title), "Core 5");
}

// Each of these changes builds the content again; the drop-down that had the focus has it
// again, so the second key goes on where the first one left off.
TEST_F(SettingsWindowTest, ADropDownKeepsTheFocusWhenItsChoiceRebuildsTheContent) {
    struct Case {
        const char* key;
        guint first;
        guint second;
    } cases[] = {{"Language", GDK_KEY_Down, GDK_KEY_Down},
                 {"Orientation", GDK_KEY_Down, GDK_KEY_Up},
                 {"Theme", GDK_KEY_Down, GDK_KEY_Up}};
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        gtk_widget_grab_focus(GTK_WIDGET(combo(c.key)));
        ASSERT_TRUE(focus_on(GTK_WIDGET(combo(c.key))));
        // Stored as strings of their own, because the identifier that GTK returns belongs to a
        // drop-down that the next key press destroys.
        std::vector<std::string> chosen = {gtk_combo_box_get_active_id(combo(c.key))};
        for (guint keyval : {c.first, c.second}) {
            GtkWidget* before = GTK_WIDGET(combo(c.key));
            // Tells whether the old drop-down was destroyed. If it was not, the check fails and
            // the pointer is unregistered, since the variable ends with this round.
            g_object_add_weak_pointer(G_OBJECT(before), reinterpret_cast<gpointer*>(&before));
            press(dialog(), keyval);
            fixture::pump_events();
            EXPECT_EQ(before, nullptr) << "the content was built again";
            if (before)
                g_object_remove_weak_pointer(G_OBJECT(before),
                                             reinterpret_cast<gpointer*>(&before));
            EXPECT_TRUE(focus_on(GTK_WIDGET(combo(c.key))));
            chosen.push_back(gtk_combo_box_get_active_id(combo(c.key)));
        }
        EXPECT_NE(chosen[1], chosen[0]);
        EXPECT_NE(chosen[2], chosen[1]);
    }
}

// A rebuild that another control caused gives the focus back to the one that had it.
TEST_F(SettingsWindowTest, ARebuildGivesTheFocusBackToTheControlThatHadIt) {
    open();
    // Opened first, as the colour buttons have to be on show to take the focus.
    gtk_expander_set_expanded(GTK_EXPANDER(settings_window().colours_expander()), TRUE);
    // The controls are given as functions and not as pointers. Every round rebuilds the content,
    // and the same control has to be found again among the new widgets to see whether it has the
    // focus.
    const std::vector<std::pair<const char*, std::function<GtkWidget*()>>> controls = {
        {"minus", [&] { return button("\u2212"); }},
        {"plus", [&] { return button("+"); }},
        {"apply", [&] { return button("Apply"); }},
        {"reset", [&] { return button("Reset colors"); }},
        {"panel colour", [&] { return colour_button("panel"); }},
        {"total colour", [&] { return colour_button("total"); }},
        {"colours", [&] { return settings_window().colours_expander(); }},
    };
    // The fixture starts light, so the first round goes to dark and the later ones alternate. Each
    // round is thus a real change; choosing the theme already in force would rebuild nothing and
    // prove nothing.
    bool dark_next = true;
    for (const auto& [name, control] : controls) {
        SCOPED_TRACE(name);
        gtk_widget_grab_focus(control());
        ASSERT_TRUE(focus_on(control()));
        // A light/dark flip, as another program might ask for it.
        gtk_combo_box_set_active_id(combo("Theme"), dark_next ? "dark" : "light");
        dark_next = !dark_next;
        fixture::pump_events();
        // The flag has been turned over for the next round by now, so the theme just chosen is its
        // opposite.
        EXPECT_EQ(dark(), !dark_next);
        EXPECT_TRUE(focus_on(control()));
    }
}

// Which way the closed Colours expander's arrow points, from its pixels: the arrow is the
// ink at the start of the title, and a triangle is tallest at its base.
enum class Points { LEFT, RIGHT, UNKNOWN };

// Lets a failed comparison print the direction as a word.
std::ostream& operator<<(std::ostream& out, Points points) {
    return out << (points == Points::LEFT ? "left" : points == Points::RIGHT ? "right" : "unknown");
}

// Draws the widget into an image, counts the inked pixels per column and takes the first connected
// run from the side where the text starts. The position of the tallest column in that run tells
// the base of the triangle from its tip. The expander must already have its size and must be
// closed.
Points arrow_of(GtkWidget* expander, bool right_to_left) {
    const int w = gtk_widget_get_allocated_width(expander);
    const int h = gtk_widget_get_allocated_height(expander);
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(image);
    gtk_widget_draw(expander, cr);
    cairo_destroy(cr);
    // Cairo requires a flush before the pixels of a surface are read directly.
    cairo_surface_flush(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    std::vector<int> column(w, 0);
    // A pixel takes four bytes, and the last of them is the opacity on a little-endian machine.
    // Counting above 128 leaves out the faint edge of smoothed shapes. Rows are addressed by the
    // stride, since cairo may pad them beyond four bytes per pixel.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (data[y * stride + x * 4 + 3] > 128)
                ++column[x];
    // The pixel data belongs to the surface, so it is released only after the columns have been
    // counted.
    cairo_surface_destroy(image);
    // The run of inked columns nearest the start edge.
    std::vector<int> run;
    // Walks inwards from the start edge, which is the right one for text from right to left. Empty
    // columns before the arrow are skipped, and the first empty one after it ends the run, so the
    // title's letters are not included.
    for (int i = 0; i < w; ++i) {
        const int x = right_to_left ? w - 1 - i : i;
        if (column[x] > 0)
            run.push_back(column[x]);
        else if (!run.empty())
            break;
    }
    // One or two columns are too few to tell a base from a tip.
    if (run.size() < 3)
        return Points::UNKNOWN;
    // A run collected from the right is turned round, so that the comparison below can take index
    // 0 as the left end in both cases.
    if (right_to_left)
        std::reverse(run.begin(), run.end());
    // Heights of 9, 7, 5, 3, 1 have their peak at index 0, before the middle index 2: the base is
    // on the left and the arrow points right. The mirrored run peaks at 4 and points left. A peak
    // right in the middle fits neither.
    const auto tallest = std::max_element(run.begin(), run.end()) - run.begin();
    const auto middle = static_cast<long>(run.size()) / 2;
    if (tallest == middle)
        return Points::UNKNOWN;
    return tallest < middle ? Points::RIGHT : Points::LEFT;
}

TEST_F(SettingsWindowTest, TheColoursArrowPointsAlongTheText) {
    struct Case {
        const char* language;
        bool right_to_left;
        Points points;
    };
    open();
    // The languages alternate in direction, so each round has to turn the arrow round from where
    // the one before left it.
    for (const Case& c : {Case{"he", true, Points::LEFT}, Case{"en", false, Points::RIGHT},
                          Case{"ar", true, Points::LEFT}}) {
        SCOPED_TRACE(c.language);
        gtk_combo_box_set_active_id(combo("Language"), c.language);
        fixture::pump_events();
        std::vector<GtkWidget*> expanders =
            find_all(box(), [](GtkWidget* w) { return GTK_IS_EXPANDER(w); });
        // The colours' and the alerts'.
        ASSERT_EQ(expanders.size(), 2u);
        for (GtkWidget* expander : expanders) {
            // Needed for the measurement: an open expander has an arrow that points down, and its
            // content would add ink to the columns.
            ASSERT_FALSE(gtk_expander_get_expanded(GTK_EXPANDER(expander)));
            EXPECT_EQ(gtk_widget_get_direction(expander),
                      c.right_to_left ? GTK_TEXT_DIR_RTL : GTK_TEXT_DIR_LTR);
            EXPECT_EQ(arrow_of(expander, c.right_to_left), c.points);
        }
    }
}

TEST_F(SettingsWindowTest, ClosingHidesTheWindowAndTheGearCentresTheSameOneAgain) {
    open();
    GtkWidget* first = dialog();
    auto expect_centred = [&] {
        int x = 0, y = 0, w = 0, h = 0, sx = 0, sy = 0, sw = 0, sh = 0;
        gtk_window_get_position(GTK_WINDOW(window()), &x, &y);
        gtk_window_get_size(GTK_WINDOW(window()), &w, &h);
        gtk_window_get_position(GTK_WINDOW(dialog()), &sx, &sy);
        gtk_window_get_size(GTK_WINDOW(dialog()), &sw, &sh);
        // The margins on both sides are equal, within the rounding of the division. With the main
        // window 500 wide at x = 100 and a dialog 300 wide, the dialog's left edge is at 100 + 200
        // / 2 = 200.
        EXPECT_EQ(sx, x + (w - sw) / 2);
        EXPECT_EQ(sy, y + (h - sh) / 2);
    };
    expect_centred();

    // Sends the event that GTK gets when the window manager asks a window to close. The event
    // holds its own reference to the window, since freeing it drops one.
    GdkEvent* close = gdk_event_new(GDK_DELETE);
    close->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(dialog())));
    gtk_main_do_event(close);
    gdk_event_free(close);
    fixture::pump_events();
    // The same address as before shows that the window was hidden and kept, not destroyed and made
    // again.
    EXPECT_EQ(dialog(), first);
    EXPECT_FALSE(gtk_widget_get_visible(first));

    // Moved while the dialog is hidden, so the next opening must work out its place anew instead
    // of returning to the old one.
    gtk_window_move(GTK_WINDOW(window()), 300, 200);
    fixture::pump_events();
    click_gear();
    EXPECT_EQ(dialog(), first);
    EXPECT_TRUE(gtk_widget_get_visible(first));
    expect_centred();
}

TEST_F(SettingsWindowTest, OverANarrowWindowAtAScreenEdgeTheDialogStaysOnTheMonitor) {
    open();
    GdkRectangle area{};
    gdk_monitor_get_geometry(gdk_display_get_monitor_at_window(gdk_display_get_default(),
                                                               gtk_widget_get_window(window())),
                             &area);
    int sw = 0;
    int sh = 0;
    gtk_window_get_size(GTK_WINDOW(dialog()), &sw, &sh);
    // The cases need a dialog wider than the main window; otherwise centring alone would keep it
    // on the monitor and nothing would be tested.
    ASSERT_GT(sw, 150);
    struct Case {
        const char* edge;
        int x, y;           // the main window, 150 x 150
        int want_x, want_y; // the dialog
    } cases[] = {
        {"top left", area.x, area.y, area.x, area.y},
        {"bottom right", area.x + area.width - 150, area.y + area.height - 150,
         area.x + area.width - sw, area.y + area.height - sh},
    };
    gtk_window_resize(GTK_WINDOW(window()), 150, 150);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edge);
        gtk_window_move(GTK_WINDOW(window()), c.x, c.y);
        fixture::pump_events();
        // The dialog is still on show from the opening or the previous case, so the click has to
        // place a visible window again.
        click_gear();
        int x = 0;
        int y = 0;
        gtk_window_get_position(GTK_WINDOW(dialog()), &x, &y);
        EXPECT_EQ(x, c.want_x);
        EXPECT_EQ(y, c.want_y);
    }
}

// A monitor without a title bar is closed from the keyboard or by Quit, and either saves
// its place as its close button does.
TEST_F(SettingsWindowTest, QuitAndCtrlQCloseTheMonitorAndSaveItsPlace) {
    struct Case {
        const char* how;
        std::function<void()> close;
    };
    // The functions look up the window and its rows when they are called, after open has made them
    // for that round.
    const Case cases[] = {
        {"Quit",
         [this] {
             std::vector<GtkWidget*> rows = children(box());
             // The Quit button is the last child of the last row, whatever other desktop rows
             // stand before it.
             gtk_button_clicked(GTK_BUTTON(children(rows.back()).back()));
         }},
        {"Ctrl+Q in the settings window",
         [this] { gtk_accel_groups_activate(G_OBJECT(dialog()), GDK_KEY_q, GDK_CONTROL_MASK); }},
        {"Ctrl+Q in the monitor",
         [this] { gtk_accel_groups_activate(G_OBJECT(window()), GDK_KEY_q, GDK_CONTROL_MASK); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        open();
        // Differs from the 100, 100 that open stores, so the values read at the end can only come
        // from the save on closing.
        gtk_window_move(GTK_WINDOW(window()), 321, 123);
        fixture::pump_events();
        c.close();
        fixture::pump_events();
        EXPECT_EQ(m_app->monitor()->window(), nullptr);
        const WindowGeometry saved = GeometryStore::instance().load(false);
        EXPECT_EQ(saved.x, 321);
        EXPECT_EQ(saved.y, 123);
        // The monitor's window is closed but the application object still exists; it is destroyed
        // here so that the next round starts from nothing.
        m_app.reset();
    }
}

// Only where the compositor has no layer surfaces but XWayland does the choice decide
// anything; while it is chosen, the row says what it costs. A choice is saved at once.
TEST_F(SettingsWindowTest, NativeWaylandChoiceShowsWhereItDecidesAndSaysWhatItCosts) {
    // Fetches the rows at each call, since a choice adds or removes the note between the check box
    // and Quit.
    auto desktop_rows = [this] { return children(children(box()).back()); };
    open();
    EXPECT_EQ(desktop_rows().size(), 1u) << "on X11 there is no choice";
    m_app.reset();

    // Replaces what the program knows about the display. It is done with no program running and
    // before open, so that the new one builds its rows from these values.
    WindowWayTestAccess::set_facts({false, true, false, true, false});
    open();
    std::vector<GtkWidget*> rows = desktop_rows();
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_TRUE(GTK_IS_CHECK_BUTTON(rows[0]));
    EXPECT_FALSE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(rows[0])));
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(rows[0]), TRUE);
    fixture::pump_events();
    EXPECT_TRUE(settings().native_wayland());
    EXPECT_NE(m_home.read(SETTINGS_FILE).find("\"wayland_window\": \"native\""), std::string::npos);
    // Three rows now: the check box, the note and Quit. The check box is taken from this fresh
    // list for the second click.
    rows = desktop_rows();
    ASSERT_EQ(rows.size(), 3u) << "the note comes with the choice";
    EXPECT_TRUE(GTK_IS_LABEL(rows[1]));
    EXPECT_TRUE(gtk_widget_get_visible(rows[1]));

    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(rows[0]), FALSE);
    fixture::pump_events();
    EXPECT_FALSE(settings().native_wayland());
    EXPECT_EQ(desktop_rows().size(), 2u);
    // The facts are not tied to the program object, so they are put back for the tests that
    // follow.
    WindowWayTestAccess::set_facts({});
}

TEST_F(SettingsWindowTest, TheApplicationTakesItsSettingsWindowAndPendingRebuildAlong) {
    open();
    GtkWidget* window = dialog();
    g_object_add_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&window));
    // Only queues the rebuild. The program is destroyed before the loop runs again, so the queued
    // callback has to be withdrawn together with the window.
    settings_window().rebuild_content();
    m_app.reset();
    EXPECT_EQ(window, nullptr);
    // A rebuild left behind would now run on a destroyed application.
    fixture::pump_events();
}

// The configuration directory cannot take the new file: every choice still shows in the
// running window, and the files keep what they held.
TEST_F(SettingsWindowTest, UnwritableConfigurationKeepsTheOldFilesAndAppliesEveryChoice) {
    struct Block {
        const char* name;
        std::function<void(const std::string& dir)> block;
        bool needs_permissions;
    };
    // Each block is applied to a home directory of its own. The first kinds put an obstacle at the
    // names of the temporary files, so the stores fail before the rename that would replace the
    // old file.
    std::vector<Block> blocks;
    for (const BlockedWrite& w : BLOCKED_WRITES) {
        blocks.push_back({w.name,
                          [w](const std::string& dir) {
                              w.block(dir + "/settings.json.tmp");
                              w.block(dir + "/geometry.json.tmp");
                          },
                          false});
    }
    blocks.push_back({"read-only directory",
                      [](const std::string& dir) {
                          // Without the write permission on the directory no new file can be
                          // created in it and none renamed, although the files already there can
                          // still be read.
                          std::filesystem::permissions(dir, std::filesystem::perms(0555));
                      },
                      true});
    const std::string old_settings = "{\n  \"theme\": \"light\"\n}\n";
    const std::string old_geometry =
        "{\"x\":10,\"y\":20,\"width\":300,\"height\":400,\"num_columns\":2}\n";
    for (const Block& b : blocks) {
        SCOPED_TRACE(b.name);
        // The owner of every file ignores permissions.
        if (b.needs_permissions && geteuid() == 0)
            continue;
        TempTree home;
        // The program finds its files through HOME, so this round's tree takes the place of the
        // fixture's until the end of the loop.
        setenv("HOME", home.root().c_str(), 1);
        home.write(SETTINGS_FILE, old_settings);
        home.write(GEOMETRY_FILE, old_geometry);
        // The old files have to be written first, since the block would stop the test itself as
        // well.
        b.block(home.path(CONFIG_DIR));
        settings() = Settings{};
        // Reads the blocked directory's file, so that memory and disk agree at the start. From
        // open onwards, which itself tries to save, every save fails and the two drift apart.
        SettingsStore::instance().load(I18n::codes());
        open();

        gtk_combo_box_set_active_id(combo("Orientation"), "horizontal");
        fixture::pump_events();
        EXPECT_TRUE(monitor().horizontal());
        gtk_combo_box_set_active_id(combo("Theme"), "dark");
        fixture::pump_events();
        EXPECT_TRUE(dark());
        pick(colour_button("bg"), 1.0, 0.0, 0.0);
        fixture::pump_events();
        EXPECT_EQ(window_background(), "#FF0000");
        // From the one row of the new layout (nothing stored for it) to two columns, which
        // the file cannot take.
        EXPECT_EQ(monitor().columns(), 1);
        gtk_button_clicked(GTK_BUTTON(button("+")));
        gtk_button_clicked(GTK_BUTTON(button("Apply")));
        fixture::pump_events();
        EXPECT_EQ(monitor().columns(), 2);
        // In the horizontal layout two columns are boxes and one is a grid, so this shows that the
        // change was carried out although the count could not be stored.
        EXPECT_TRUE(GTK_IS_BOX(panel().cards));
        // Apply has hidden the dialog, so it is opened again for the remaining choices.
        click_gear();
        gtk_combo_box_set_active_id(combo("Language"), "de");
        fixture::pump_events();
        EXPECT_EQ(I18n::instance().effective_language(), "de");
        EXPECT_STREQ(gtk_frame_get_label(GTK_FRAME(children(box())[1])), "Spalten");
        EXPECT_EQ(text_of(children(children(box())[11])[1]).rfind("Diese Software", 0), 0u);
        gchar* tooltip = gtk_widget_get_tooltip_text(panel().gear);
        EXPECT_STREQ(tooltip, "Einstellungen");
        g_free(tooltip);
        gtk_button_clicked(GTK_BUTTON(button("Reset colors")));
        fixture::pump_events();
        // The theme was switched to dark above, so the red picked before went into the dark
        // variant, and the reset must bring back that variant's default.
        EXPECT_EQ(settings().bg_dark, Palette::dark_look().background);

        // Held geometry saves are tried too.
        GeometryStore::instance().flush();
        EXPECT_EQ(home.read(SETTINGS_FILE), old_settings);
        EXPECT_EQ(home.read(GEOMETRY_FILE), old_geometry);
        // The program goes while HOME still names this round's tree, so whatever it may save on
        // its way out is aimed there and not at the fixture's home.
        m_app.reset();
        std::error_code ignored;
        // Gives the owner the write permission back, so that the temporary tree can be deleted.
        // The bits are added to the existing ones, and the error code keeps a failure from
        // throwing.
        std::filesystem::permissions(home.path(CONFIG_DIR), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        setenv("HOME", m_home.root().c_str(), 1);
    }
}

} // namespace
