// The table of polars: three points of each type's published polar at its reference mass.
#include "flightlog/PolarTable.h"

namespace flightlog {

namespace {

using K = AircraftKind;

// Sources, named beside each entry with its reference mass (pilot aboard, no water):
//   [XC] the polar store of the XCSoar flight computer (flight manuals, Idaflieg and DFVLR
//        measurements, makers' figures), as its current list publishes them;
//   [LK] the polar files the LK8000 flight computer ships;
//   [LA] the polar list of the Larus flight computer.
// Where a type's family flies several spans with their own polars, each span is its own entry
// and its names carry the span ("LS 8-18", "Ventus 2c 18 m"); a name without a span takes the
// span the type is mostly flown with.
const std::vector<PolarEntry> kTable = {
    // --- Schleicher ------------------------------------------------------------------------
    {"Ka 6", K::Glider, {87.35, 141.92, 174.68}, {0.81, 2.03, 3.5}},            // Ka 6E 310 kg [XC]
    {"Ka 7", K::Glider, {87, 120, 150}, {0.92, 1.55, 2.7}, "K 7"},              // 445 kg [XC]
    {"Ka 8", K::Glider, {74.1, 101.9, 166.7}, {0.76, 1.27, 4.64}, "K 8|Ka 8b"}, // 290 kg [XC]
    {"ASK 13", K::Glider, {70, 110, 136}, {0.747, 1.453, 2.537}, "K 13"},       // 380 kg [LK]
    {"ASK 18", K::Glider, {75, 138, 200}, {0.613, 1.773, 4.234}},               // 310 kg [XC]
    {"ASK 21", K::Glider, {74.1, 101.9, 166.7}, {0.67, 0.90, 2.68}, "K 21"},    // 468 kg [XC]
    {"ASK 23", K::Glider, {100, 120, 150}, {0.85, 1.19, 2.02}},                 // 330 kg [XC]
    {"ASW 12", K::Glider, {95, 148, 183.09}, {0.57, 1.48, 2.6}},                // 394 kg [XC]
    {"ASW 15", K::Glider, {97.56, 156.12, 195.15}, {0.77, 1.9, 3.4}},           // 349 kg [XC]
    {"ASW 17", K::Glider, {114.5, 169.05, 206.5}, {0.7, 1.68, 2.9}},            // 522 kg [XC]
    {"ASW 19", K::Glider, {97.47, 155.96, 194.96}, {0.74, 1.64, 3.1}},          // 363 kg [XC]
    {"ASW 20", K::Glider, {116.2, 174.3, 213.04}, {0.77, 1.89, 3.3}},           // 377 kg [XC]
    {"ASW 20 BL", K::Glider, {95, 148, 200}, {0.628, 1.338, 2.774}},            // 400 kg [XC]
    // The 26.4 m BLE; the 25 m B sinks more at speed.
    {"ASW 22", K::Glider, {100, 120, 150}, {0.47, 0.63, 1.04}, "ASW 22 BLE"}, // 465 kg [XC]
    {"ASW 22 B", K::Glider, {80, 120, 160}, {0.4015, 0.66, 1.3539}},          // 597 kg [XC]
    {"ASW 24", K::Glider, {108.82, 142.25, 167.41}, {0.73, 1.21, 1.8}},       // 350 kg [XC]
    {"ASW 27", K::Glider, {88.8335, 130, 170}, {0.5939, 0.8511, 1.6104}},     // 365 kg [XC]
    {"ASW 28", K::Glider, {92.6, 120.38, 148.16}, {0.571, 0.875, 1.394}},     // 15 m 310 kg [XC]
    {"ASW 28-18", K::Glider, {65, 107, 165}, {0.47, 0.67, 2.0}, "ASW 2818"},  // 345 kg [XC]
    // The ASG 29 first flew as the ASW 27-18.
    {"ASG 29", K::Glider, {85, 90, 185}, {0.47, 0.48, 2.0}, "ASG 29-18|ASW 27-18"}, // 355 kg [XC]
    {"ASG 29-15", K::Glider, {108.8, 156.4, 211.13}, {0.635, 1.182, 2.54}},         // 362 kg [XC]
    {"ASG 29E", K::MotorGlider, {90, 95.5, 196.4}, {0.499, 0.51, 2.12}, "ASG 29E-18"}, // 400 kg
    {"ASG 29E-15", K::MotorGlider, {100, 120, 150}, {0.64, 0.75, 1.13}},               // 350 kg
    {"ASG 32", K::Glider, {100, 126, 185}, {0.582, 0.648, 1.45}},     // 807 kg [LA]
    {"ASH 25", K::Glider, {98.5, 152.18, 196.93}, {0.52, 1.25, 2.3}}, // 602 kg [XC]
    {"ASH 25 M", K::MotorGlider, {121.3, 159.35, 206.22}, {0.73, 1.31, 2.4}, "ASH 25E|ASH 25 Mi"},
    {"ASH 26", K::Glider, {100, 120, 150}, {0.56, 0.74, 1.16}},    // 340 kg [XC]
    {"ASH 26E", K::MotorGlider, {90, 96, 185}, {0.51, 0.53, 2.0}}, // 435 kg [XC]
    // --- Schempp-Hirth ---------------------------------------------------------------------
    {"Standard Cirrus", K::Glider, {93.23, 149.17, 205.1}, {0.74, 1.71, 4.2}, "Std Cirrus"}, // 337
    {"Cirrus", K::Glider, {100, 120, 150}, {0.74, 1.06, 1.88}},                  // 18 m 330 kg [XC]
    {"Mini Nimbus", K::Glider, {100, 120, 150}, {0.69, 0.92, 1.45}},             // 345 kg [XC]
    {"Nimbus 2", K::Glider, {119.83, 179.75, 219.69}, {0.75, 2.14, 3.8}},        // 493 kg [XC]
    {"Nimbus 3", K::Glider, {116.18, 174.28, 232.37}, {0.67, 1.81, 3.8}},        // 527 kg [XC]
    {"Nimbus 3T", K::MotorGlider, {141.7, 182.35, 243.13}, {0.99, 1.89, 4.0}},   // 577 kg [XC]
    {"Nimbus 3D", K::Glider, {87.47, 163.86, 204.27}, {0.43, 1.38, 2.3}},        // 621 kg [XC]
    {"Nimbus 3DM", K::MotorGlider, {114.97, 157.42, 222.24}, {0.57, 0.98, 2.3}}, // 820 kg [XC]
    {"Nimbus 4", K::Glider, {85.1, 127.98, 162.74}, {0.41, 0.75, 1.4}},          // 597 kg [XC]
    {"Nimbus 4D", K::Glider, {99, 133.73, 170.07}, {0.46, 0.78, 1.5}},           // 652 kg [XC]
    {"Nimbus 4DM", K::MotorGlider, {94.31, 141.47, 179.9}, {0.46, 0.82, 1.5}},   // 729 kg [XC]
    {"Janus", K::Glider, {100, 120, 150}, {0.71, 0.92, 1.46}, "Janus B"},        // 498 kg [XC]
    {"Janus C", K::Glider, {90, 120, 160}, {0.6, 0.88, 1.64}, "Janus CM|Janus CT"}, // 519 kg [XC]
    {"Ventus", K::Glider, {100.17, 159.69, 239.54}, {0.64, 1.47, 4.3}, "Ventus a|Ventus b"},
    // (Ventus a/b 16.6 m 358 kg [XC]; the 15 m wing 341 kg [XC]; Ventus cM 430 kg [XC])
    {"Ventus b (15 m)", K::Glider, {97.69, 156.3, 234.45}, {0.68, 1.46, 3.9}, "Ventus a (15 m)"},
    {"Ventus cM", K::MotorGlider, {100.17, 159.7, 210.54}, {0.6, 1.32, 2.5}, "Ventus cT"},
    // Ventus 2a/2b are 15 m; the 2c and 2cx fly 15 m or 18 m, mostly 18 m. The 15 m wing:
    // Ventus 2b 339 kg [LA]; 18 m: Ventus 2c and 2cx 385 kg, 2cT 410 kg, 2cxT 470 kg [XC].
    {"Ventus 2b",
     K::Glider,
     {85, 110, 200},
     {0.576, 0.648, 2.23},
     "Ventus 2|Ventus 2a|Ventus 2c 15 m|Ventus 2cx 15 m|Ventus 2cT 15 m|Ventus 2cxT 15 m"},
    {"Ventus 2c 18 m", K::Glider, {80, 120, 180}, {0.5, 0.73, 2.0}, "Ventus 2c"},
    {"Ventus 2cx 18 m", K::Glider, {80, 120, 180}, {0.5, 0.73, 2.0}, "Ventus 2cx"},
    {"Ventus 2cT 18 m", K::MotorGlider, {100, 150, 200}, {0.62, 1.2, 2.3}, "Ventus 2cT"},
    {"Ventus 2cxT 18 m",
     K::MotorGlider,
     {100, 150, 200},
     {0.56, 1.13, 2.28},
     "Ventus 2cxT|Ventus 2cM|Ventus 2cxM|Ventus 2cxM 18 m"},
    // Discus a/b/CS 325 kg [LK]; Discus 2a 330 kg [LK]; Discus 2b, whose 15 m wing the 2c
    // shares, 312 kg [XC]; Discus 2c with 18 m tips 377 kg [XC].
    {"Discus", K::Glider, {100, 150, 200}, {0.661, 1.439, 3.11}},
    {"Discus 2a", K::Glider, {110, 155, 200}, {0.728, 1.26, 2.26}},
    {"Discus 2b",
     K::Glider,
     {105, 150, 200},
     {0.66, 1.05, 2.0},
     "Discus 2|Discus 2c 15 m|Discus 2cT 15 m|Discus 2T"},
    {"Discus 2c 18 m", K::Glider, {100, 120, 150}, {0.57, 0.76, 1.33}, "Discus 2c|Discus 2cT"},
    // Duo Discus and Duo Discus T 615 kg, Duo Discus xT 700 kg [XC]. A sustainer does not
    // change the airframe's polar.
    {"Duo Discus", K::Glider, {103, 152, 200}, {0.64, 1.25, 2.51}},
    {"Duo Discus T", K::MotorGlider, {103, 152, 200}, {0.64, 1.25, 2.51}},
    {"Duo Discus xT", K::MotorGlider, {110, 155, 200}, {0.664, 1.206, 2.287}},
    // Arcus 700 kg (maker's figures) [XC]; Arcus M 680 kg [LK].
    {"Arcus", K::Glider, {110, 140, 180}, {0.64, 0.88, 1.47}},
    {"Arcus M", K::MotorGlider, {105, 153, 197}, {0.595, 1.1, 2.0}, "Arcus T|Arcus E"},
    // --- Rolladen-Schneider and DG ----------------------------------------------------------
    {"LS 1", K::Glider, {100, 120, 150}, {0.75, 0.98, 1.6}, "LS 1f|LS 1d"},     // LS 1f 345 kg [XC]
    {"LS 1c", K::Glider, {115.87, 154.49, 193.12}, {1.02, 1.84, 3.3}},          // 350 kg [XC]
    {"LS 3", K::Glider, {93, 127, 148.2}, {0.64, 0.93, 1.28}, "LS 3a"},         // 383 kg [XC]
    {"LS 3 (17 m)", K::Glider, {100, 120, 150}, {0.61, 0.84, 1.53}},            // 325 kg [XC]
    {"LS 4", K::Glider, {100, 120, 150}, {0.69, 0.87, 1.44}},                   // 361 kg [XC]
    {"LS 5", K::Glider, {75, 135, 172.5}, {0.45, 1.0, 1.9}},                    // 461 kg [XC]
    {"LS 6", K::Glider, {90, 100, 183}, {0.6, 0.658, 1.965}},                   // 327 kg [XC]
    {"LS 6-18", K::Glider, {90, 100, 183}, {0.51, 0.57, 2.0}},                  // 330 kg [XC]
    {"LS 7", K::Glider, {103.77, 155.65, 180}, {0.73, 1.47, 2.66}, "LS 7wl"},   // 350 kg [XC]
    {"LS 8", K::Glider, {70, 115, 173}, {0.51, 0.85, 2.0}},                     // 325 kg [XC]
    {"LS 8-18", K::Glider, {80, 94, 173}, {0.51, 0.56, 2.0}},                   // 325 kg [XC]
    {"LS 10", K::Glider, {100, 120, 150}, {0.64, 0.80, 1.26}},                  // 370 kg [XC]
    {"LS 10-18", K::Glider, {100, 120, 150}, {0.58, 0.75, 1.21}},               // 380 kg [XC]
    {"DG-100", K::Glider, {100, 120, 150}, {0.73, 1.0, 1.7}, "DG-101"},         // 300 kg [XC]
    {"DG-200", K::Glider, {100, 120, 150}, {0.68, 0.86, 1.3}, "DG-202"},        // 300 kg [XC]
    {"DG-300", K::Glider, {95, 140, 160}, {0.66, 1.28, 1.7}, "DG-303"},         // 310 kg [XC]
    {"DG-400", K::MotorGlider, {115, 160.53, 210.22}, {0.76, 1.22, 2.3}},       // 15 m 440 kg
    {"DG-400-17", K::MotorGlider, {118.28, 163.77, 198.35}, {0.68, 1.15, 1.8}}, // 444 kg [XC]
    {"DG-500", K::Glider, {107.5, 141.33, 176.66}, {0.66, 1.19, 2.1}},          // 570 kg [XC]
    {"DG-500M", K::MotorGlider, {115.4, 152.01, 190.02}, {0.71, 1.28, 2.3}},    // 659 kg [XC]
    {"DG-600", K::Glider, {100, 120, 150}, {0.6, 0.76, 1.19}},                  // 15 m 327 kg
    // DG-800B (and its successor the DG-808) 18 m 472 kg, 15 m 468 kg; DG-800S 18 m 350 kg,
    // 15 m 370 kg (flight manuals) [XC].
    {"DG-800B",
     K::MotorGlider,
     {90.0086, 130, 170},
     {0.5496, 0.792, 1.4248},
     "DG-800|DG-808|DG-800 18 m|DG-808 18 m"},
    {"DG-800B 15 m",
     K::MotorGlider,
     {103.61, 130, 170},
     {0.6535, 0.8915, 1.4807},
     "DG-800 15 m|DG-808 15 m"},
    {"DG-800S", K::Glider, {77.5081, 130, 170}, {0.4733, 0.9257, 1.7948}},
    {"DG-800S 15 m", K::Glider, {92.1255, 130, 170}, {0.5811, 0.9754, 1.6933}},
    {"DG-1000", K::Glider, {100, 120, 150}, {0.59, 0.86, 1.65}}, // 20 m 490 kg [XC]
    // --- Glasflügel, Grob, Jonker, Lange, Pipistrel ----------------------------------------
    {"Standard Libelle", K::Glider, {97, 152.43, 190.54}, {0.79, 1.91, 3.3}, "Std Libelle|H-201"},
    {"Club Libelle", K::Glider, {100, 120, 150}, {0.85, 1.21, 2.01}, "H-205"},          // 295 kg
    {"Libelle", K::Glider, {94, 147.71, 184.64}, {0.68, 2.03, 4.1}, "H-301"},           // 300 kg
    {"Hornet", K::Glider, {80, 120, 160}, {0.606, 0.99, 1.918}, "H-206|206 Hornet"},    // 318 kg
    {"Mosquito", K::Glider, {100, 120, 150}, {0.68, 0.92, 1.45}, "H-303|303 Mosquito"}, // 450
    {"Kestrel", K::Glider, {95, 110, 175}, {0.62, 0.76, 2.01}, "401 Kestrel|H-401"},    // 367 kg
    {"604 Kestrel", K::Glider, {112.97, 150.64, 207.13}, {0.72, 1.42, 4.1}, "H-604"},   // 570 kg
    {"Glasflügel 304", K::Glider, {100, 120, 150}, {0.78, 0.97, 1.43}, "H-304|Glasfluegel 304"},
    {"304 CZ", K::Glider, {115.03, 174.04, 212.72}, {0.86, 1.76, 3.4}}, // 310 kg [XC]
    // (Glasflügel 304 305 kg [XC]; all above [XC])
    {"Astir CS", K::Glider, {75, 93, 185}, {0.7, 0.74, 3.1}, "G 102|Astir|G 102 Astir"}, // 330
    {"Club Astir", K::Glider, {75, 100, 180}, {0.6, 0.70, 3.1}, "G 102 Club Astir"},     // 380
    {"Standard Astir", K::Glider, {75, 100, 180}, {0.6, 0.70, 2.8}, "Std Astir"},        // 380
    {"Speed Astir", K::Glider, {90, 105, 157}, {0.63, 0.72, 2.0}, "G 104"},              // 351
    {"Grob G 103 Twin II",
     K::Glider,
     {90.75, 161.42, 207.54},
     {0.74, 1.8, 3.5},
     "G 103|Twin II|Twin 2|Twin Astir|Twin Acro"}, // 494 kg [XC]
    {"JS1 18 m",
     K::Glider,
     {108, 152, 180},
     {0.57, 1.06, 1.65},
     "JS1|JS1-B|JS1 B|JS1-C 18 m|JS1 C 18 m"}, // JS-1B 405 kg (maker's figures) [XC]
    {"JS1 21 m", K::Glider, {108, 156, 180}, {0.52, 1.1, 1.62}, "JS1-C|JS1 C"},      // 441 kg [XC]
    {"JS3 18 m", K::Glider, {100, 130, 160}, {0.55, 0.72, 1.12}, "JS3"},             // 398 kg [XC]
    {"JS3 15 m", K::Glider, {100, 130, 160}, {0.6, 0.8, 1.2}},                       // 350 kg [XC]
    {"Antares", K::MotorGlider, {100, 120, 150}, {0.54, 0.63, 1.07}, "Antares 18S"}, // 350 kg
    {"Antares 18T", K::MotorGlider, {100, 120, 150}, {0.54, 0.69, 1.11}},            // 395 kg
    {"Antares 20E", K::MotorGlider, {100, 120, 150}, {0.52, 0.61, 0.91}, "Antares 20"}, // 530
    {"Taurus", K::MotorGlider, {100, 120, 150}, {0.71, 0.83, 1.35}}, // 472 kg [XC]
    {"Apis", K::Glider, {100, 120, 150}, {0.74, 1.01, 1.66}},        // 13 m 200 kg [XC]
    {"Apis 2", K::Glider, {80, 100, 140}, {0.6, 0.75, 1.45}},        // 15 m 310 kg [XC]
    {"Stemme S10", K::MotorGlider, {125.8, 158.51, 193.74}, {0.82, 1.33, 2.2}, "S10"}, // 759
    {"EB 28", K::Glider, {100, 120, 150}, {0.46, 0.61, 0.96}}, // 670 kg [XC]
    // --- Poland, Lithuania, Czechia, Romania, Finland, France, USA --------------------------
    {"SZD-9 Bocian", K::Glider, {70, 90, 140}, {0.83, 1.0, 2.53}, "Bocian"},         // 540 kg [XC]
    {"SZD-30 Pirat", K::Glider, {80, 100, 150}, {0.72, 0.98, 2.46}, "Pirat"},        // 370 kg [XC]
    {"SZD-36 Cobra", K::Glider, {70.8, 94.5, 148.1}, {0.6, 0.69, 1.83}, "Cobra 15"}, // 350 kg
    {"SZD-42 Jantar 2", K::Glider, {109.5, 157.14, 196.42}, {0.66, 1.47, 2.7}, "Jantar 2"}, // 482
    {"SZD-48 Jantar Standard",
     K::Glider,
     {100, 120, 150},
     {0.73, 0.95, 1.6},
     "Jantar Standard|Jantar Std|SZD-48-2"},                                     // 375 kg [XC]
    {"SZD-48-3", K::Glider, {95, 180, 220}, {0.66, 2.24, 3.85}, "Jantar Std 3"}, // 326 kg [XC]
    {"SZD-50 Puchacz", K::Glider, {100, 120, 150}, {1.0, 1.42, 2.35}, "SZD-50|Puchacz"}, // 435
    {"SZD-51 Junior", K::Glider, {70, 130, 180}, {0.58, 1.6, 3.6}, "SZD-51|Junior"},     // 333
    {"SZD-55", K::Glider, {100, 120, 150}, {0.66, 0.86, 1.4}, "SZD-55-1|Promyk"},        // 350
    {"SZD-56 Diana 2",
     K::Glider,
     {100.47, 146.33, 185.64},
     {0.557, 1.147, 2.146},
     "Diana 2|SZD-56-2|Diana"},                                                      // 270 kg [LK]
    {"PW-5 Smyk", K::Glider, {99.5, 158.48, 198.1}, {0.95, 2.85, 5.1}, "PW-5|Smyk"}, // 300 kg
    {"PW-6", K::Glider, {104, 152, 200}, {0.847, 1.994, 4.648}},                     // 546 kg
    {"LAK-12", K::Glider, {75, 125, 175}, {0.48, 0.88, 1.97}},                       // 430 kg
    {"LAK-17", K::Glider, {100, 120, 150}, {0.6, 0.72, 1.09}},                       // 15 m 285
    {"LAK-17-18", K::Glider, {100, 120, 150}, {0.56, 0.74, 1.16}},                   // 295 kg
    {"LAK-17a", K::Glider, {115, 158, 200}, {0.68, 1.379, 2.975}, "LAK-17a 18 m"},   // 298 kg
    {"LAK-17a 15 m", K::Glider, {95, 148, 200}, {0.574, 1.31, 2.885}},               // 285 kg
    {"LAK-19", K::Glider, {100, 120, 150}, {0.64, 0.85, 1.41}},                      // 15 m 285
    {"LAK-19-18", K::Glider, {100, 120, 150}, {0.6, 0.82, 1.34}},                    // 295 kg
    {"L-13 Blanik", K::Glider, {85, 143, 200}, {0.84, 3.32, 9.61}, "Blanik|L-13|Blanik L13"},
    {"L-23 Super Blanik", K::Glider, {95, 148, 200}, {0.94, 2.6, 6.37}, "L-23|Blanik L23"},
    {"L-33 Solo", K::Glider, {87.2, 135.64, 174.4}, {0.8, 1.73, 3.4}, "L-33"},      // 330 kg
    {"VSO-10 Gradient", K::Glider, {90, 130, 160}, {0.78, 1.41, 2.44}, "VSO-10"},   // 347 kg
    {"IS-28B2", K::Glider, {95, 160, 200}, {0.78, 2.47, 5.2}, "IS-28|Lark IS-28"},  // 520 kg
    {"IS-29D2 Lark", K::Glider, {100, 135.67, 184.12}, {0.82, 1.55, 3.3}, "IS-29"}, // 360 kg
    {"PIK-20", K::Glider, {100, 156.54, 215.24}, {0.69, 1.78, 4.2}, "PIK-20D"},     // 348 kg
    {"PIK-20B", K::Glider, {102.5, 157.76, 216.91}, {0.69, 1.59, 3.6}},             // 354 kg
    {"PIK-20E", K::MotorGlider, {109.61, 166.68, 241.15}, {0.83, 2.0, 4.7}},        // 437 kg
    {"Pegase", K::Glider, {85, 105, 175}, {0.62, 0.75, 2.54}, "Pegase 101"},        // 344 kg
    {"Pilatus B4", K::Glider, {90, 126, 198}, {0.847, 1.644, 5.098}, "B4"},      // 306 kg Idaflieg
    {"Phoebus", K::Glider, {100, 120, 150}, {0.7, 0.98, 1.58}, "Phoebus C"},     // 310 kg
    {"SF 27", K::Glider, {100, 120, 150}, {0.81, 1.27, 2.5}},                    // 300 kg
    {"Genesis 2", K::Glider, {94, 141.05, 172.4}, {0.61, 1.18, 2.0}, "Genesis"}, // 374 kg
    {"Carat", K::MotorGlider, {100, 120, 150}, {0.83, 1.04, 1.69}},              // 470 kg
    {"SGS 1-34", K::Glider, {89.82, 143.71, 179.64}, {0.8, 2.1, 3.8}},           // 354 kg
    {"SGS 1-35", K::Glider, {98.68, 151.82, 202.87}, {0.74, 1.8, 3.9}},          // 381 kg
    {"SGS 1-36 Sprite", K::Glider, {75.98, 132.96, 170.95}, {0.68, 2.0, 4.1}, "SGS 1-36"},
    {"SGS 2-33", K::Glider, {71.53, 112.97, 147.73}, {0.96, 1.74, 3.44}}, // 472 kg
    // (the last rows from PW-5 on: [XC])
    // --- Paragliders -------------------------------------------------------------------------
    // By certification class, at about 100 kg all up. EN-A [XC, LK], EN-B (the simulator's
    // figures; [XC] gives 29.5/1.1, 37/1.2, 50/2.3), EN-C at 95 kg [LK]. The published EN-D
    // figures (33/1.1, 41/1.2, 58/2.3) sink more than EN-C's, which no D wing does: the EN-D
    // entry keeps their speeds and sinks a little less than EN-C at each. "Paraglider" is the
    // middle of EN-B and EN-C, for wings whose class the log does not say.
    {"Paraglider EN-A", K::Paraglider, {29, 34, 44}, {1.1, 1.3, 2.3}},
    {"Paraglider EN-B", K::Paraglider, {30, 38, 50}, {1.05, 1.15, 1.9}},
    {"Paraglider", K::Paraglider, {30, 38, 53}, {0.97, 1.08, 2.0}},
    {"Paraglider EN-C", K::Paraglider, {29, 38, 56}, {0.9, 1.01, 2.06}},
    {"Paraglider EN-D", K::Paraglider, {33, 41, 58}, {0.86, 0.95, 1.95}},
    // --- Hang gliders ------------------------------------------------------------------------
    // Flex wing of intermediate performance: USHPA-3 at 100 kg [XC]. Rigid wings (A.I.R. Atos,
    // Exxtacy, Ghostbird): no three-point polar is in the published lists; the class's makers
    // give least sink about 0.75 m/s near 36 km/h and best glide about 15 near 55 km/h, from
    // which these points.
    {"Hang glider", K::HangGlider, {37, 48.1, 73}, {0.95, 1.15, 3.6}, "Flex wing hang glider"},
    {"Rigid wing hang glider", K::HangGlider, {36, 55, 90}, {0.75, 1.0, 2.5}, "Rigid wing"},
    // --- Powered -----------------------------------------------------------------------------
    // Their polar only serves to tell flight from ground: powered flight gives no air.
    // A paramotor flies a paraglider wing (the middle paraglider's figures), a trike a flex
    // wing (the hang glider's).
    {"Paramotor", K::Powered, {30, 38, 53}, {0.97, 1.08, 2.0}, "Paratrike"},
    {"Trike", K::Powered, {37, 48.1, 73}, {0.95, 1.15, 3.6}},
};

} // namespace

const std::vector<PolarEntry>& PolarTable() {
    return kTable;
}

} // namespace flightlog
