#pragma once
// Qt's own dialogs (file and folder choosers, print dialog, context menus) in German, whatever the
// environment's language.

namespace lb {

// Loads Qt's German translations into the application; false when they are not installed (the dialogs
// then stay in English). Call once, after the application object exists.
bool InstallGermanTranslations();

} // namespace lb
