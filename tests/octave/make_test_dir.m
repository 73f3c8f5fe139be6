function [dir, cleanup] = make_test_dir()
  % A fresh folder for one test; removed when `cleanup` goes out of scope.
  dir = tempname();
  mkdir(dir);
  cleanup = onCleanup(@() remove_tree(dir));
end

% confirm_recursive_rmdir returns its previous setting (true in a fresh
% session), so it cannot guard the removal in one expression.
function remove_tree(dir)
  confirm_recursive_rmdir(false);
  rmdir(dir, 's');
end
