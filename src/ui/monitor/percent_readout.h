#pragma once

#include <gtk/gtk.h>

#include <string>

class TextCache;

// A card's percentage. A label that changed its text would lay itself and its row out
// again, every second on every card; this one keeps the widest text for its size and
// draws the value it was given from layouts cached per text and colour, where and as the
// label would draw it.
namespace percent_readout {

// Shows `text` until told otherwise; `cache` must outlive it.
GtkWidget* create(TextCache& cache, const char* text);
// Returns whether what it shows changed. `colour` "#rrggbb", or null for the text colour.
bool set(GtkWidget* readout, const char* text, const char* colour);
// What it shows, and in which colour ("" for the text colour).
std::string text(GtkWidget* readout);
std::string colour(GtkWidget* readout);
// Whether it has been drawn at all: before that, no layout may have placed it yet.
bool drawn(GtkWidget* readout);

} // namespace percent_readout
