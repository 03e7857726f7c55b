// The printer languages the preview reads, by the names that renderReceipt's `language` takes.
// Each is { begin(paper, printer, warn, options) → state with its command table, text(state,
// bytes, from, to), end(state) }; see esc-pos.js.
import { escPos } from "./esc-pos.js";
import { starPrnt } from "./star-prnt.js";
import { starLine } from "./star-line.js";

export const languages = {
  "esc-pos": escPos,
  "star-prnt": starPrnt,
  "star-line": starLine,
};

/** The languages renderReceipt knows the names of; those missing from `languages` are not read yet. */
export const languageNames = ["esc-pos", "star-prnt", "star-line"];
