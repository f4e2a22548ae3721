// The web program: the app on the SDL backend's web entry point (backends/sdl/web/web_app.hpp).
#include "app/app.hpp"
#include "backends/sdl/web/web_app.hpp"

int main() {
    return brisamo::web::run_web(brisamo::app::definition());
}
