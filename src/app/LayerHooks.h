#pragma once

// Connects the lower folders to the higher ones they may not include, when an app context starts
// (AppContext): every area's screens in the class registry (opened by name through base's
// ScreenNavigation), the request layer's loading overlay (base's LodingHUD), the navigation
// container that base and the areas present screens in (BasisNavigationController), and the push
// registration upload that a sign-in ends with (the application delegate's). Installing again
// changes nothing.
void installLayerHooks();
