// Help and About on the page, in the game's own words: a menu command and F1
// open a page of the rules, the controls and the keys.
export function installHelp(game, captions) {
  const plain = (caption) => caption.replace(/&(.)/g, '$1');
  const dialog = document.createElement('dialog');
  dialog.id = 'HelpPage';
  const title = document.createElement('h2');
  title.id = 'HelpTitle';
  const text = document.createElement('div');
  text.id = 'HelpText';
  text.style.whiteSpace = 'pre-wrap';
  text.style.maxWidth = '38em';
  const form = document.createElement('form');
  form.method = 'dialog';
  const close = document.createElement('button');
  close.id = 'HelpClose';
  close.textContent = plain(captions.BtnClose1);
  form.append(close);
  dialog.append(title, text, form);
  document.body.append(dialog);

  function showHelp() {
    title.textContent = game.helpTitle();
    text.textContent = game.helpText();
    dialog.showModal();
  }
  addEventListener('keydown', (event) => {
    if (event.key !== 'F1' || document.querySelector('dialog[open]')) return;
    event.preventDefault();
    showHelp();
  });
  return showHelp;
}

// The menu's Help button, before About; its caption comes with the others.
export function addHelpButton() {
  const button = document.createElement('button');
  button.id = 'Help1';
  document.getElementById('About1').before(button);
}
