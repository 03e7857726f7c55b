// Star Line, the language of Star's older receipt printers and their command emulators (TSP650,
// SP700): the commands it shares with StarPRNT. Its raster bands (ESC k) are among them, since
// StarPRNT printers read them too.
import { commandTable, counted, word } from "../parser.js";
import { starCommands, starLanguage } from "./star-common.js";

export const starLine = starLanguage(commandTable([
  ...starCommands,
  // StarPRNT's raster image, which a Star Line printer does not print: skipped by its length.
  ["ESC GS S", counted(6, ([, xl, xh, yl, yh]) => word(xl, xh) * word(yl, yh)), (p, { at }) => {
    p.warn("ESC GS S: a StarPRNT raster image, which a Star Line printer does not print", at);
  }],
]));
