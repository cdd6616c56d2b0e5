#include "CPageFactory.h"
#include "CZelMainApp.h"

int main(int argc, char* argv[]) {
    CZelMainApp app(argc, argv);
    CPageFactory pages;
    return app.InitInstance(&pages);
}
