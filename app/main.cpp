/*
 * Builds the application, installs the fonts and the catalogue, then returns InitInstance's result
 * for the page factory as the exit code.
 */
#include "CPageFactory.h"
#include "CQtCatalogue.h"
#include "CUiFonts.h"
#include "CZelMainApp.h"

int main(int argc, char* argv[]) {
    CZelMainApp app(argc, argv);
    CUiFonts::Install();
    CQtCatalogue::Install();
    CPageFactory pages;
    return app.InitInstance(&pages);
}
