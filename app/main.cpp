#include "CPageFactory.h"
#include "CUiFonts.h"
#include "CZelMainApp.h"

int main(int argc, char* argv[]) {
    CZelMainApp app(argc, argv);
    CUiFonts::Install();
    CPageFactory pages;
    return app.InitInstance(&pages);
}
