/*
 * Gives GtkBox widgets an accessible object whose role, name, description and load are chosen by
 * the program. Each box owns a State; the setters write there first and pass a change on if an
 * accessible already exists, while an accessible built later reads the same State when it is
 * initialized. The readout type adds ATK's value interface on top of the plain box. Children
 * marked as hidden are left out of the count, the indexing and the add and remove notices alike.
 * Accessibles are held by weak pointers into State, which have to be unregistered before State is
 * deleted.
 */
#include "ui/accessible.h"

#include <gtk/gtk-a11y.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr const char* HIDDEN_KEY = "a11y-hidden";

// What the box tells assistive technologies; kept on the widget, so it is there before
// any accessible is built and whenever one is.
struct State {
    // Copied to the accessible once, when it is initialized, so it has to be in place before a
    // client's first request.
    AtkRole role = ATK_ROLE_PANEL;
    std::string name;
    std::string description;
    // A whole number from 0 to 100, and 0 while offline; value_text is made from it in set_load.
    double percent = 0.0;
    std::string value_text = "0%";
    bool offline = false;
    // No reference is held: the pointer is compared with the box's children and never followed.
    GtkWidget* chart = nullptr;
    AtkObject* accessible = nullptr;       // weak: built on a client's first request
    AtkObject* chart_accessible = nullptr; // weak
};

} // namespace

G_BEGIN_DECLS

struct VantorelBox {
    // Has to stay the first member, as GObject casts one instance pointer between the base and
    // derived types.
    GtkBox parent;
    // Owned: created in the instance init, deleted in finalize.
    State* state;
};
struct VantorelBoxClass {
    GtkBoxClass parent_class;
};
// Adds no data; it is a type of its own so that its class can name a different accessible type.
struct VantorelReadout {
    VantorelBox parent;
};
struct VantorelReadoutClass {
    VantorelBoxClass parent_class;
};
struct VantorelBoxAccessible {
    GtkContainerAccessible parent;
};
struct VantorelBoxAccessibleClass {
    GtkContainerAccessibleClass parent_class;
};
struct VantorelReadoutAccessible {
    VantorelBoxAccessible parent;
};
struct VantorelReadoutAccessibleClass {
    VantorelBoxAccessibleClass parent_class;
};

GType vantorel_box_get_type();

G_END_DECLS

namespace {

// The cast is unchecked, so a non-null widget must be a box or a readout; public functions ask
// is_box first.
State* state_of(GtkWidget* widget) {
    return widget ? reinterpret_cast<VantorelBox*>(widget)->state : nullptr;
}

// GTK gives no widget once it has been destroyed, though a client may still hold the accessible.
// The result is then null, and callers that clients can reach at that time must handle it.
State* state_of(AtkObject* accessible) {
    return state_of(gtk_accessible_get_widget(GTK_ACCESSIBLE(accessible)));
}

// True for a readout too, whose type derives from the box, and false for null.
bool is_box(GtkWidget* widget) {
    return G_TYPE_CHECK_INSTANCE_TYPE(widget, vantorel_box_get_type());
}

// Takes the slot by reference because GObject registers a weak pointer by the slot's address, and
// removal must pass that same address. A slot that is already null has no registration left to
// remove.
void forget(AtkObject*& pointer) {
    if (pointer)
        g_object_remove_weak_pointer(G_OBJECT(pointer), reinterpret_cast<gpointer*>(&pointer));
    pointer = nullptr;
}

// The old registration goes first; otherwise the end of the former object would clear a slot that
// by then holds another one.
void remember(AtkObject*& pointer, AtkObject* accessible) {
    forget(pointer);
    pointer = accessible;
    g_object_add_weak_pointer(G_OBJECT(pointer), reinterpret_cast<gpointer*>(&pointer));
}

// ATK announces every set, also of the same text.
void set_atk_name(AtkObject* accessible, const std::string& name) {
    const char* now = atk_object_get_name(accessible);
    if (!now || name != now)
        atk_object_set_name(accessible, name.c_str());
}

// The single source for both the child count and the child index, so the two agree. GTK hands over
// a new list of borrowed widgets, hence the list is freed and its elements are not.
std::vector<GtkWidget*> exposed_children(GtkWidget* box) {
    std::vector<GtkWidget*> out;
    GList* list = gtk_container_get_children(GTK_CONTAINER(box));
    for (GList* it = list; it; it = it->next) {
        if (!g_object_get_data(G_OBJECT(it->data), HIDDEN_KEY))
            out.push_back(GTK_WIDGET(it->data));
    }
    g_list_free(list);
    return out;
}

// Remembers the chart's accessible so that a later set_name can rename it too. The same object is
// not registered twice, but its role and name are applied again at each call.
void dress_chart(State* state, AtkObject* chart) {
    if (state->chart_accessible != chart)
        remember(state->chart_accessible, chart);
    atk_object_set_role(chart, ATK_ROLE_CHART);
    set_atk_name(chart, state->name);
}

// Where the user is: the keyboard focus on the widget or on something inside it.
bool focus_on_or_in(GtkWidget* widget) {
    if (gtk_widget_has_focus(widget))
        return true;
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    // A window keeps its focus widget while it is inactive, so without this test a card in a
    // background window would count as focused.
    if (!GTK_IS_WINDOW(top) || !gtk_window_has_toplevel_focus(GTK_WINDOW(top)))
        return false;
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(top));
    return focus && gtk_widget_is_ancestor(focus, widget);
}

} // namespace

extern "C" {

G_DEFINE_TYPE(VantorelBoxAccessible, vantorel_box_accessible, GTK_TYPE_CONTAINER_ACCESSIBLE)

static void vantorel_box_accessible_init(VantorelBoxAccessible*) {}

static void vantorel_box_accessible_initialize(AtkObject* accessible, gpointer widget) {
    // The parent class goes first, so the role and texts set below are the ones that remain. Empty
    // texts are skipped, which leaves the accessible's own defaults.
    ATK_OBJECT_CLASS(vantorel_box_accessible_parent_class)->initialize(accessible, widget);
    State* state = state_of(GTK_WIDGET(widget));
    remember(state->accessible, accessible);
    atk_object_set_role(accessible, state->role);
    if (!state->name.empty())
        atk_object_set_name(accessible, state->name.c_str());
    if (!state->description.empty())
        atk_object_set_description(accessible, state->description.c_str());
}

// The parent returns a set that the caller will own, so it can be edited and handed on. Offline is
// expressed here alone: the GTK widget itself stays sensitive. set_load announces changes of the
// same two states.
static AtkStateSet* vantorel_box_accessible_ref_state_set(AtkObject* accessible) {
    AtkStateSet* set =
        ATK_OBJECT_CLASS(vantorel_box_accessible_parent_class)->ref_state_set(accessible);
    const State* state = state_of(accessible);
    if (state && state->offline) {
        atk_state_set_remove_state(set, ATK_STATE_ENABLED);
        atk_state_set_remove_state(set, ATK_STATE_SENSITIVE);
    }
    return set;
}

static gint vantorel_box_accessible_get_n_children(AtkObject* accessible) {
    GtkWidget* box = gtk_accessible_get_widget(GTK_ACCESSIBLE(accessible));
    return box ? static_cast<gint>(exposed_children(box).size()) : 0;
}

// The index counts exposed children: with a hidden label followed by A and B, 0 gives A, 1 gives B
// and 2 gives null. The caller receives a reference of its own, whereas GTK lends the child's
// accessible, hence the g_object_ref at the end.
static AtkObject* vantorel_box_accessible_ref_child(AtkObject* accessible, gint i) {
    GtkWidget* box = gtk_accessible_get_widget(GTK_ACCESSIBLE(accessible));
    if (!box || i < 0)
        return nullptr;
    const std::vector<GtkWidget*> children = exposed_children(box);
    if (static_cast<size_t>(i) >= children.size())
        return nullptr;
    AtkObject* child = gtk_widget_get_accessible(children[i]);
    // Its index then counts only the children that are seen, not the hidden ones.
    if (atk_object_get_parent(child) != accessible || !child->accessible_parent)
        atk_object_set_parent(child, accessible);
    State* state = state_of(box);
    // The chart gets its role and name when it is handed out; until then set_name has no chart
    // accessible to update.
    if (children[i] == state->chart)
        dress_chart(state, child);
    return ATK_OBJECT(g_object_ref(child));
}

// Hidden children join and leave without a word to the clients.
static gint vantorel_box_accessible_add_gtk(GtkContainer* container, GtkWidget* widget,
                                            gpointer data) {
    // Returning without the parent's handler is what keeps the change from being announced.
    // Announcing it would give clients an index that the filtered child list does not have.
    if (g_object_get_data(G_OBJECT(widget), HIDDEN_KEY))
        return 1;
    return GTK_CONTAINER_ACCESSIBLE_CLASS(vantorel_box_accessible_parent_class)
        ->add_gtk(container, widget, data);
}

static gint vantorel_box_accessible_remove_gtk(GtkContainer* container, GtkWidget* widget,
                                               gpointer data) {
    if (g_object_get_data(G_OBJECT(widget), HIDDEN_KEY))
        return 1;
    return GTK_CONTAINER_ACCESSIBLE_CLASS(vantorel_box_accessible_parent_class)
        ->remove_gtk(container, widget, data);
}

static void vantorel_box_accessible_class_init(VantorelBoxAccessibleClass* klass) {
    AtkObjectClass* atk_class = ATK_OBJECT_CLASS(klass);
    atk_class->initialize = vantorel_box_accessible_initialize;
    atk_class->ref_state_set = vantorel_box_accessible_ref_state_set;
    atk_class->get_n_children = vantorel_box_accessible_get_n_children;
    atk_class->ref_child = vantorel_box_accessible_ref_child;
    GtkContainerAccessibleClass* container_class = GTK_CONTAINER_ACCESSIBLE_CLASS(klass);
    container_class->add_gtk = vantorel_box_accessible_add_gtk;
    container_class->remove_gtk = vantorel_box_accessible_remove_gtk;
}

static void vantorel_readout_value_init(AtkValueIface* iface);

// Deriving from the box's accessible brings the hidden children and the offline states along; the
// value interface is all that is added.
G_DEFINE_TYPE_WITH_CODE(VantorelReadoutAccessible, vantorel_readout_accessible,
                        vantorel_box_accessible_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_VALUE, vantorel_readout_value_init))

static void vantorel_readout_accessible_init(VantorelReadoutAccessible*) {}
static void vantorel_readout_accessible_class_init(VantorelReadoutAccessibleClass*) {}

// Either output may be null when the caller does not want it. The text is a fresh copy that the
// caller frees.
static void vantorel_readout_get_value_and_text(AtkValue* value, gdouble* number, gchar** text) {
    const State* state = state_of(ATK_OBJECT(value));
    if (number)
        *number = state ? state->percent : 0.0;
    if (text)
        *text = g_strdup(state ? state->value_text.c_str() : "");
}

static AtkRange* vantorel_readout_get_range(AtkValue*) {
    return atk_range_new(0.0, 100.0, nullptr);
}

// One percent, as set_load stores whole percentages.
static gdouble vantorel_readout_get_increment(AtkValue*) {
    return 1.0;
}

// g_value_init accepts only a zero-filled GValue, so `out` must not hold a value yet.
static void set_double(GValue* out, double number) {
    g_value_init(out, G_TYPE_DOUBLE);
    g_value_set_double(out, number);
}

// The older calls, still asked by some clients.
static void vantorel_readout_get_current_value(AtkValue* value, GValue* out) {
    const State* state = state_of(ATK_OBJECT(value));
    set_double(out, state ? state->percent : 0.0);
}
static void vantorel_readout_get_minimum_value(AtkValue*, GValue* out) {
    set_double(out, 0.0);
}
static void vantorel_readout_get_maximum_value(AtkValue*, GValue* out) {
    set_double(out, 100.0);
}
static void vantorel_readout_get_minimum_increment(AtkValue*, GValue* out) {
    set_double(out, 1.0);
}

// No setter is filled in, so clients can read the load but not change it.
static void vantorel_readout_value_init(AtkValueIface* iface) {
    iface->get_value_and_text = vantorel_readout_get_value_and_text;
    iface->get_range = vantorel_readout_get_range;
    iface->get_increment = vantorel_readout_get_increment;
    iface->get_current_value = vantorel_readout_get_current_value;
    iface->get_minimum_value = vantorel_readout_get_minimum_value;
    iface->get_maximum_value = vantorel_readout_get_maximum_value;
    iface->get_minimum_increment = vantorel_readout_get_minimum_increment;
}

G_DEFINE_TYPE(VantorelBox, vantorel_box, GTK_TYPE_BOX)

static void vantorel_box_init(VantorelBox* box) {
    // GObject allocates instances as zeroed memory and runs no C++ constructors, so the strings
    // live in a separately created State.
    box->state = new State;
}

static void vantorel_box_finalize(GObject* object) {
    State* state = reinterpret_cast<VantorelBox*>(object)->state;
    // A client's reference can keep an accessible alive longer than the widget. Were the weak
    // pointers still registered, its end would write null into the deleted State.
    forget(state->accessible);
    forget(state->chart_accessible);
    delete state;
    G_OBJECT_CLASS(vantorel_box_parent_class)->finalize(object);
}

// A focused card draws the theme's focus ring, which a box never does by itself.
static gboolean vantorel_box_draw(GtkWidget* widget, cairo_t* cr) {
    GTK_WIDGET_CLASS(vantorel_box_parent_class)->draw(widget, cr);
    // Comes after the parent's drawing, so the ring lies on top of the children.
    if (gtk_widget_has_visible_focus(widget)) {
        gtk_render_focus(gtk_widget_get_style_context(widget), cr, 0, 0,
                         gtk_widget_get_allocated_width(widget),
                         gtk_widget_get_allocated_height(widget));
    }
    return FALSE;
}

static void vantorel_box_class_init(VantorelBoxClass* klass) {
    G_OBJECT_CLASS(klass)->finalize = vantorel_box_finalize;
    GtkWidgetClass* widget_class = GTK_WIDGET_CLASS(klass);
    widget_class->draw = vantorel_box_draw;
    gtk_widget_class_set_accessible_type(widget_class, vantorel_box_accessible_get_type());
}

G_DEFINE_TYPE(VantorelReadout, vantorel_readout, vantorel_box_get_type())

static void vantorel_readout_init(VantorelReadout*) {}

static void vantorel_readout_class_init(VantorelReadoutClass* klass) {
    // GTK requires a subtype of the parent class's accessible type, which the readout's accessible
    // is.
    gtk_widget_class_set_accessible_type(GTK_WIDGET_CLASS(klass),
                                         vantorel_readout_accessible_get_type());
}

} // extern "C"

namespace {

GtkWidget* new_of_type(GType type, GtkOrientation orientation, int spacing, AtkRole role) {
    GtkWidget* box =
        GTK_WIDGET(g_object_new(type, "orientation", orientation, "spacing", spacing, nullptr));
    // Set right after construction, before anything can ask for the accessible.
    state_of(box)->role = role;
    return box;
}

} // namespace

namespace accessible {

GtkWidget* box_new(GtkOrientation orientation, int spacing, AtkRole role) {
    return new_of_type(vantorel_box_get_type(), orientation, spacing, role);
}

GtkWidget* readout_new(GtkOrientation orientation, int spacing) {
    return new_of_type(vantorel_readout_get_type(), orientation, spacing, ATK_ROLE_LEVEL_BAR);
}

void set_name(GtkWidget* box, const std::string& name) {
    if (!is_box(box))
        return;
    State* state = state_of(box);
    if (state->name == name)
        return;
    state->name = name;
    // Without an accessible the stored name is enough, as initialization and dress_chart read it
    // later.
    if (state->accessible)
        set_atk_name(state->accessible, name);
    if (state->chart_accessible)
        set_atk_name(state->chart_accessible, name);
}

void set_description(GtkWidget* box, const std::string& description) {
    if (!is_box(box))
        return;
    State* state = state_of(box);
    if (state->description == description)
        return;
    state->description = description;
    if (state->accessible)
        atk_object_set_description(state->accessible, description.c_str());
}

// Does not limit the fraction: 1.2 gives "120%". Exact halves round to the even number under the
// default rounding mode, so 0.125 gives "12%".
std::string load_text(double fraction, bool offline) {
    if (offline)
        return accessible::NO_VALUE;
    char text[32];
    std::snprintf(text, sizeof text, "%.0f%%", fraction * 100.0);
    return text;
}

// Negative and NaN fractions both fail the >= test and count as 0, and anything above 1 is capped:
// 0.426 becomes 43, 1.7 becomes 100.
void set_load(GtkWidget* readout, double fraction, bool offline) {
    if (!is_box(readout))
        return;
    State* state = state_of(readout);
    // The number a listener hears is the one the eye reads, rounded as printed.
    const double percent =
        offline || !(fraction >= 0.0) ? 0.0 : std::nearbyint(std::fmin(fraction, 1.0) * 100.0);
    const bool offline_changed = state->offline != offline;
    // Compares rounded values, so going from 0.421 to 0.424 stays at 42 and does nothing.
    if (!offline_changed && state->percent == percent)
        return;
    // Stored before any notification, since a client may read the value or the states back while
    // it is being notified.
    state->percent = percent;
    state->offline = offline;
    state->value_text = load_text(percent / 100.0, offline);
    if (!state->accessible)
        return;
    // Going offline or coming back is announced wherever the focus is; the focus test below holds
    // for the value alone.
    if (offline_changed) {
        atk_object_notify_state_change(state->accessible, ATK_STATE_ENABLED, !offline);
        atk_object_notify_state_change(state->accessible, ATK_STATE_SENSITIVE, !offline);
    }
    if (focus_on_or_in(readout))
        g_object_notify(G_OBJECT(state->accessible), "accessible-value");
}

void announce(GtkWidget* widget, const std::string& text) {
    if (!widget)
        return;
    // Unlike the setters, this takes any widget and builds its accessible if there is none yet.
    AtkObject* accessible = gtk_widget_get_accessible(widget);
    // Older accessibility toolkits have no such signal.
    const guint signal = g_signal_lookup("announcement", G_OBJECT_TYPE(accessible));
    if (signal != 0)
        g_signal_emit(accessible, signal, 0, text.c_str());
}

// The mark itself sends no notice, and it is read when a child is added. Set it before adding the
// child to a box whose accessible exists, or the addition is announced.
void hide(GtkWidget* child) {
    g_object_set_data(G_OBJECT(child), HIDDEN_KEY, GINT_TO_POINTER(1));
}

// The chart must be a direct child of the box and not hidden, as it is looked for among the
// exposed children.
void set_chart(GtkWidget* box, GtkWidget* chart) {
    if (is_box(box))
        state_of(box)->chart = chart;
}

} // namespace accessible
