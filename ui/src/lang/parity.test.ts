// The thirteen text tables must stay interchangeable: the translator falls back
// to English only for a missing key, so a key, placeholder or template that one
// language lacks or misspells shows up on screen as a wrong or half-filled text.
import { describe, expect, it } from 'vitest';

import bn from './bn.json';
import en from './en.json';
import es from './es.json';
import fr from './fr.json';
import hi from './hi.json';
import id from './id.json';
import jp from './jp.json';
import ko from './ko.json';
import mr from './mr.json';
import pt from './pt.json';
import ta from './ta.json';
import te from './te.json';
import th from './th.json';

const tables: Record<string, unknown> = { en, ko, jp, es, fr, pt, id, th, hi, bn, ta, te, mr };

// The reference key set, namespace by namespace in table order; "group.key"
// for keys inside a group.
const referenceKeys: [string, string][] = [
  ['app', 'name'],
  ['tabs', 'label close'],
  ['home', 'open recent clearRecent remove missing emptyTitle pages_one pages_other'],
  [
    'toolbar',
    'label sidebar save saveAs print undo redo prevPage nextPage page zoomIn zoomOut zoom bookmark more properties settings',
  ],
  ['zoom', 'fitWidth fitPage'],
  ['view', 'mode continuous single two cover rotate'],
  ['viewer', 'pageLabel'],
  ['sidebar', 'thumbnails outline bookmarks'],
  ['outline', 'empty'],
  ['bookmarks', 'empty page remove'],
  ['search', 'title placeholder matchCase wholeWord prev next count none pageLabel'],
  [
    'properties',
    'title_dialog file location size pages pageSize version title author subject keywords creator producer created modified encrypted forms',
  ],
  ['password', 'label open incorrect'],
  ['unsaved', 'title save discard'],
  ['common', 'cancel close yes no'],
  ['errors', 'openFailed notPdf fileNotFound engine saveFailed printFailed damaged'],
  ['print', 'preparing'],
  ['settings', 'title language theme'],
  ['theme', 'system light dark'],
  ['update', 'title check checking upToDate available download downloading installing failed checkFailed'],
  ['about', 'version engine dataFolder licenses licensesIntro'],
  [
    'convert',
    'title format formatText resolution pages allPages currentPage customPages export progress done_one done_other failed writeFailed imagesToPdf imagesDone imagesFailed unsupportedImage rangeOutside',
  ],
  [
    'ocr',
    'title language skipText run unavailable languageMissing encrypted changed failed done_one done_other nothing unoriented_one unoriented_other',
  ],
  [
    'edit',
    'title tool select addText whiteout link addImage font fontSans fontSerif fontMono size color replaceImage delete linkUrl linkPage addLinkConfirm replacedFont failed textBox image errors.unfinished errors.fontGlyphs errors.image errors.uri errors.unsafe errors.vertical',
  ],
  [
    'organize',
    'title rotateLeft rotateRight delete duplicate insertBlank insertFile extract split merge crop resize selected extracted splitDone_one splitDone_other splitBy splitEvery splitRanges splitBookmarks pagesPerFile splitConfirm addFiles mergeConfirm moveUp moveDown removeFile pages apply paper orientation portrait landscape sameSize margin.top margin.right margin.bottom margin.left errors.allPages errors.ranges errors.noBookmarks errors.password errors.notPdf errors.margins',
  ],
  [
    'stamp',
    'title kind format pageOfTemplate position start prefix suffix digits margin markType markText markImage chooseImage scale opacity rotation behind remove add kinds.header kinds.pageNumber kinds.bates kinds.watermark kinds.background slot.topLeft slot.topCenter slot.topRight slot.bottomLeft slot.bottomCenter slot.bottomRight errors.nothing errors.empty dateHint',
  ],
  [
    'annotate',
    'title tools tool.select tool.highlight tool.underline tool.strikeout tool.note tool.ink tool.freetext tool.square tool.circle tool.line tool.arrow tool.stamp tool.image kind.highlight kind.underline kind.strikeout kind.squiggly kind.note kind.ink kind.square kind.circle kind.line kind.arrow kind.freetext kind.stamp kind.other stamp.Approved stamp.NotApproved stamp.Draft stamp.Final stamp.Confidential stamp.ForComment stamp.Expired color textColor fill none width fontSize opacity contents author modified delete listTitle empty page failed noText badImage imageFiles',
  ],
  ['forms', 'title empty reset flatten flattenFields flattenAll failed nothingToFlatten readOnly noOptions'],
  [
    'sign',
    'title signature initials addSignature addInitials remove date placeDate method draw type image clear name font chooseImage save saveFailed imageTooLarge black blue',
  ],
  [
    'tools',
    'changed writeFailed documentClosed pageOutOfRange noPages fileNotFound readFailed fileExists tooLarge damaged',
  ],
  [
    'redact',
    'title area textSelect term patterns regex find findFailed found_one found_other foundNone marks clear remove page source.area source.text source.search source.email source.phone source.card source.url source.pattern preset.email preset.phone preset.card preset.url fill overlay touchedPaths rasterTitle reason.text reason.image reason.content apply done doneRaster doneRemaining remaining openHidden takeOut takeOutTitle takeOutBody takeOutConfirm takenOut takeOutFailed place.bookmarks place.info place.metadata place.links place.fields place.annotations failed invalidPattern noMarks unappliedTitle unappliedBody saveAnyway truncated',
  ],
  ['sanitize', 'title metadata attachments scripts annotationAuthors hiddenLayers remove none done failed'],
  [
    'security',
    'title encryption none method.aes256 method.128bit method.40bit openPassword set notSet print copy edit allowed restricted confirm permissionsPassword allowPrint allowCopy allowEdit currentPassword change lock unlock done removed failed needPermissionsPassword needCurrentPassword wrongPassword notEncrypted',
  ],
  [
    'optimize',
    'title level levels.small levels.balanced levels.high levels.custom resolution quality images fonts dedupe objectStreams target newFile thisDocument run before after imagesDone fontsDone open failed suffix',
  ],
  [
    'compare',
    'title with noOther visual openFile run failed kind.changed kind.added kind.deleted kind.pageAdded kind.pageDeleted kind.visual differences show same prev next overlay report reportSuffix reportTitle original revised summary pageTemplate reportFailed',
  ],
];

/** Every value of a table that is not a group, by its dotted key, in table order. */
function leaves(table: unknown, prefix = '', out = new Map<string, unknown>()): Map<string, unknown> {
  for (const [name, value] of Object.entries(table as object)) {
    const key = prefix + name;
    const isGroup = typeof value === 'object' && value !== null && !Array.isArray(value);
    if (isGroup && Object.keys(value).length > 0) leaves(value, key + '.', out);
    else out.set(key, value);
  }
  return out;
}

const placeholders = (text: string) => [...text.matchAll(/\{\{(\w+)\}\}/g)].map((m) => m[1]).sort();
const withoutPlaceholders = (text: string) => text.replace(/\{\{\w+\}\}/g, '');
const templates = (text: string) => [...withoutPlaceholders(text).matchAll(/\{(\w+)\}/g)].map((m) => m[1]).sort();
const strayBraces = (text: string) => /[{}]/.test(withoutPlaceholders(text).replace(/\{\w+\}/g, ''));
const addresses = (text: string) =>
  [...text.matchAll(/https:\/\/[\w./-]*/g)].map((m) => m[0].replace(/\.+$/, '')).sort();
const hasMarkup = (text: string) => text.includes('<') || /&(#\d+|#x[0-9a-f]+|[a-z]+);/i.test(text);

const english = leaves(en) as Map<string, string>;

describe('English text table', () => {
  it('holds exactly the reference keys, namespace by namespace in order', () => {
    const expected = referenceKeys.flatMap(([ns, keys]) => keys.split(' ').map((k) => `${ns}.${k}`));
    expect(expected).toHaveLength(491);
    expect(Object.keys(en)).toEqual(referenceKeys.map(([ns]) => ns));
    expect([...english.keys()].sort()).toEqual([...expected].sort());
  });

  it('pairs every counted text and uses only the known placeholder names', () => {
    const known = new Set(['count', 'current', 'done', 'name', 'page', 'pages', 'percent', 'places', 'total', 'version']);
    const counted = [...english.keys()].filter((key) => /_(one|other)$/.test(key));
    const partner = (key: string) =>
      key.endsWith('_one') ? key.replace(/_one$/, '_other') : key.replace(/_other$/, '_one');
    expect({
      unknownPlaceholders: [...english].filter(([, text]) => placeholders(text).some((n) => !known.has(n))),
      unpaired: counted.filter((key) => !english.has(partner(key))),
      countedWithoutCount: counted.filter((key) => !placeholders(english.get(key)!).includes('count')),
      otherUnderscores: [...english.keys()].filter(
        (key) => key.replace(/_(one|other)$/, '').includes('_') && key !== 'properties.title_dialog',
      ),
    }).toEqual({ unknownPlaceholders: [], unpaired: [], countedWithoutCount: [], otherUnderscores: [] });
  });

  it('keeps the single-brace templates the back end fills', () => {
    const withTemplates = [...english].filter(([, text]) => templates(text).length > 0);
    expect(Object.fromEntries(withTemplates)).toEqual({
      'stamp.pageOfTemplate': 'Page {n} of {total}',
      'stamp.dateHint': "{date} in a text becomes today's date",
      'compare.pageTemplate': 'Page {n}',
    });
  });

  it('names the download page in the update failure', () => {
    expect(addresses(english.get('update.failed')!)).toEqual([expect.stringMatching(/^https:\/\/\w[\w.-]*\/\S*/)]);
  });
});

describe.each(Object.keys(tables))('text table "%s"', (code) => {
  const table = leaves(tables[code]);

  it('has exactly the English keys, each a text', () => {
    const missing = [...english.keys()].filter((key) => !table.has(key));
    const extra = [...table.keys()].filter((key) => !english.has(key));
    const notText = [...table].filter(([, value]) => typeof value !== 'string').map(([key]) => key);
    expect({ missing, extra, notText }).toEqual({ missing: [], extra: [], notText: [] });
  });

  it('keeps placeholders, templates and web addresses key for key', () => {
    const mismatches: string[] = [];
    for (const [key, reference] of english) {
      const text = table.get(key);
      if (typeof text !== 'string') continue;
      const differs =
        placeholders(text).join() !== placeholders(reference).join() ||
        templates(text).join() !== templates(reference).join() ||
        addresses(text).join() !== addresses(reference).join() ||
        strayBraces(text);
      if (differs) mismatches.push(`${key}: ${text}`);
    }
    expect(mismatches).toEqual([]);
  });

  it('holds plain, non-blank texts', () => {
    const bad = [...table]
      .filter(([, text]) => typeof text === 'string')
      .filter(([, text]) => hasMarkup(text as string) || (text as string).trim() !== text || text === '')
      .map(([key, text]) => `${key}: ${JSON.stringify(text)}`);
    expect(bad).toEqual([]);
  });
});
