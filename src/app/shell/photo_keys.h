#pragma once
// The keys that step through the folder's photos from anywhere in the window: Right and Left to
// the next and previous photo, Home and End to the first and last. Controls that need those keys
// for their own editing or navigation keep them.
class QKeyEvent;
class QWidget;

namespace vantrel::app {

enum class PhotoStep { None, Previous, Next, First, Last };

// The step a key press asks for while `focus` has the keyboard focus (None when the key is not
// one of the four, carries a modifier, or belongs to the focused control).
PhotoStep PhotoStepForKey(const QKeyEvent& key, const QWidget* focus);

// Controls that keep the four keys: text boxes, number boxes, sliders, drop-downs and trees.
bool KeepsNavigationKeys(const QWidget* focus);

}  // namespace vantrel::app
