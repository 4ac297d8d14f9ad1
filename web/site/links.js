// A game's links on the page: finding the page's own room server, showing a
// created game's join and watch links with Copy and Share, and the count of
// watchers. What the links hold and say comes from the module.
const $ = (id) => document.getElementById(id);

// The page's own room server: a server that serves this page names its game
// socket in every answer (Game-Socket: ws, beside the page), a plain static
// host names none. Its address is then the one to play on, with nothing typed.
export async function findOwnServer(Module) {
  if (location.protocol !== 'http:' && location.protocol !== 'https:') return null;
  try {
    const answer = await fetch(location.href.split('#')[0], { method: 'HEAD', cache: 'no-store' });
    if (answer.headers.get('Game-Socket') !== 'ws') return null;
  } catch {
    return null;
  }
  return Module.gameAddress(location.href);
}

// The game the page was opened for: {server, page, join, watch} when its address holds #join= or #watch=.
export function gameOfLink(Module) {
  const address = Module.gameAddress(location.href);
  return address && (address.join || address.watch) ? address : null;
}

async function copy(text, button, captions) {
  try {
    await navigator.clipboard.writeText(text);
  } catch {
    // Without the clipboard's interface (a page not served securely): the old way, through a selection.
    const field = document.createElement('textarea');
    field.value = text;
    document.body.append(field);
    field.select();
    document.execCommand('copy');
    field.remove();
  }
  const caption = button.textContent;
  button.textContent = captions.linkCopied;
  setTimeout(() => (button.textContent = caption), 1500);
}

export function setUpLinks(captions) {
  $('CopyJoinLink').addEventListener('click', () => copy($('JoinLinkText').textContent, $('CopyJoinLink'), captions));
  $('CopyWatchLink').addEventListener('click', () => copy($('WatchLinkText').textContent, $('CopyWatchLink'), captions));
  $('ShareJoinLink').hidden = !navigator.share;
  $('ShareJoinLink').addEventListener('click', () => {
    navigator
      .share({ title: captions.shareTitle, text: captions.shareText, url: $('JoinLinkText').textContent })
      .catch(() => {});
  });
}

// Shows what the game has to show of its links and watchers; true when that changed the page's height.
export function showLinks(game, page) {
  const links = game.inNetworkGame() && page ? game.networkLinks(page) : { join: '', watch: '' };
  const watchers = game.inNetworkGame() ? game.networkWatchers() : '';
  const shown = Boolean(links.join || watchers);
  let changed = $('NetworkLinks').hidden === shown;
  $('NetworkLinks').hidden = !shown;
  for (const [row, id, text] of [
    ['JoinLinkRow', 'JoinLinkText', links.join],
    ['WatchLinkRow', 'WatchLinkText', links.watch],
  ]) {
    if ($(id).textContent !== text || $(row).hidden === Boolean(text)) {
      $(id).textContent = text;
      $(row).hidden = !text;
      changed = true;
    }
  }
  if ($('WatchersText').textContent !== watchers || $('WatchersText').hidden === Boolean(watchers)) {
    $('WatchersText').textContent = watchers;
    $('WatchersText').hidden = !watchers;
    changed = true;
  }
  return changed;
}
