// StarPRNT, the language of Star's current receipt printers (TSP100, mC-Print, mPOP, SM-L): the
// commands it shares with Star Line, and its raster images.
import { commandTable, counted, word } from "../parser.js";
import { rasterDots } from "../dots.js";
import { starCommands, starLanguage } from "./star-common.js";

export const starPrnt = starLanguage(commandTable([
  ...starCommands,
  // ESC GS S m xL xH yL yH n data: a raster image of x bytes by y rows (n 0: black and white).
  ["ESC GS S", counted(6, ([, xl, xh, yl, yh]) => word(xl, xh) * word(yl, yh)), (p, { params: [, xl, xh, yl, yh], data }) => {
    const dots = rasterDots(data, 8 * word(xl, xh), word(yl, yh));
    p.paper.block(dots.width, dots.height, [{ kind: "dots", dots, scaleX: 1, scaleY: 1 }]);
  }],
]));
