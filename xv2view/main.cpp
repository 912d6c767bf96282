// xv2view: a key index file (.xv2) seen the way the phone shows it.
#include "xv2view/ui/app.h"

int main(int argc, char** argv) { return xv::xv2view::run_app(argc, argv); }
